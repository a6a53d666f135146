#include "net/LogoNetEngine.h"

#include <QDeadlineTimer>
#include <QHostAddress>
#include <QSignalBlocker>
#include <QHostInfo>
#include <QMetaObject>
#include <QNetworkInterface>
#include <QTcpServer>
#include <QTcpSocket>
#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstring>
#include <mutex>

#include "core/errors/Errors.h"
#include "core/names/NameCodes.h"
#include "core/processes/Processes.h"
#include "core/processes/ThreadState.h"
#include "core/tables/Locals.h"
#include "core/values/LogoList.h"
#include "core/values/LogoObject.h"
#include "net/base/LogoNetNames.h"
#include "world/objects/MultiObj.h"
#include "world/services/WindowServices.h"

namespace {

// Only one engine of the program is the relay server at a time.
std::mutex gServerLock;
TLogoNetEngine* gServerHolder = nullptr;

std::atomic<int> gLiveEngines{0};
int gClientSocketNumber = 0;

constexpr qint64 kReadChunk = 64 * 1024;
// What Qt buffers of a connection before we read it.
constexpr qint64 kSocketReadBuffer = 1 << 20;

// What a program sent just before it disconnects or ends still goes out: abort drops what Qt
// has not handed to the system yet, and a send is written there only when the event loop runs.
// Bounded, so a peer that reads nothing cannot hold the end up.
constexpr int kWriteOutMs = 1000;

void WriteOut(QTcpSocket* socket, const QDeadlineTimer& deadline) {
  if (socket->state() != QAbstractSocket::ConnectedState) return;
  // What arrives meanwhile is not delivered: the connection is closing.
  const QSignalBlocker quiet(socket);
  while (socket->bytesToWrite() > 0 && !deadline.hasExpired())
    if (!socket->waitForBytesWritten(int(std::max<qint64>(1, deadline.remainingTime())))) break;
}

QString HostText(const std::string& text) { return QString::fromLatin1(text.data(), qsizetype(text.size())); }

std::string PlainAddress(const QHostAddress& address) {
  bool v4 = false;
  const quint32 ip = address.toIPv4Address(&v4);
  return (v4 ? QHostAddress(ip) : address).toString().toStdString();
}

std::string LocalHostName() { return QHostInfo::localHostName().toStdString(); }

std::string LocalAddressText() {
  for (const QHostAddress& a : QNetworkInterface::allAddresses())
    if (a.protocol() == QAbstractSocket::IPv4Protocol && !a.isLoopback()) return PlainAddress(a);
  return "127.0.0.1";
}

// A placeholder ("%s1") in either case.
size_t FindPlaceholder(const std::string& text, const char* placeholder) {
  const size_t n = std::strlen(placeholder);
  for (size_t i = 0; i + n <= text.size(); ++i) {
    bool same = true;
    for (size_t k = 0; k < n && same; ++k)
      same = std::tolower(static_cast<unsigned char>(text[i + k])) == placeholder[k];
    if (same) return i;
  }
  return std::string::npos;
}

// A status text with its values: %s1 and %s2, or %s for the first; each found in the text
// itself, so a value that holds a placeholder is inserted as it is.
std::string Fill(const std::string& text, const std::string& a, const std::string& b = {}) {
  const size_t p1 = FindPlaceholder(text, "%s1");
  if (p1 == std::string::npos) {
    const size_t p = FindPlaceholder(text, "%s");
    return p == std::string::npos ? text : text.substr(0, p) + a + text.substr(p + 2);
  }
  const size_t p2 = FindPlaceholder(text, "%s2");
  if (p2 == std::string::npos) return text.substr(0, p1) + a + text.substr(p1 + 3);
  if (p2 < p1) return text.substr(0, p2) + b + text.substr(p2 + 3, p1 - p2 - 3) + a + text.substr(p1 + 3);
  return text.substr(0, p1) + a + text.substr(p1 + 3, p2 - p1 - 3) + b + text.substr(p2 + 3);
}

// ---------------------------------------------------------------- remote runs

// The error channel of a remote run: what it reports becomes the answer, nothing is shown.
// Printed text goes where the program's printing goes.
class tsendruncommander : public Icommander {
 public:
  std::string answer;

  void ShowError(const std::exception& e) override {
    if (auto* le = dynamic_cast<const eLogoException*>(&e)) {
      if (le->code == erWhatToDo && le->value) {
        // The run produced a value.
        answer = "OK: " + le->value->DisplayText(true);
        return;
      }
      eLogoException copy(*le);
      copy.ExpandMessage();
      const std::string message = copy.MessageWithSeparator(", ");
      const std::string caption = copy.ErrorCaption(std::string());
      answer = caption.empty() ? message : caption + ": " + message;
      return;
    }
    answer = e.what();
  }
  void PrintText(const std::string& text) override { DefaultCommander().PrintText(text); }
  void ShowStatus(const std::string&) override {}
  void ReadLine(int mode, std::string& text, void (*routine)(tlogoobject*),
                tlogoobject* object) override {
    DefaultCommander().ReadLine(mode, text, routine, object);
  }
  void ClearText() override {}
  bool HidesProgress() override { return true; }
  void AbortInput() override {}
};

// "@receive": the instruction list of a run request, run in the main window. The text becomes
// a list only once the process holds the interpreter lock.
class tNetRunProcess : public tLogoprocess {
 public:
  static tProcessRef Create(const std::string& text, tDoneCallback done) {
    return Launch(new tNetRunProcess(text, done));
  }
  std::string Answer() const { return commander_.answer; }

 protected:
  tNetRunProcess(const std::string& text, tDoneCallback done)
      : tLogoprocess({.name = "@receive", .kind = ipNetworkRun, .done = done}),
        text_(text) {
    commander = &commander_;
  }

  void PrepareStart() override {
    try {
      tlogoobject* forObject;
      {
        std::lock_guard<std::recursive_mutex> guard(AllThreads().ListLock());
        const tDoneCallback d = DoneCallback();
        forObject = d.routine ? d.forObject : nullptr;
      }
      // The net object ended before the run began: nothing runs.
      if (!forObject) return;
      tlogoobject* where = WindowServices().MainWindow();
      if (!where) where = gMainObject;
      tlogoobject* list = nullptr;
      try {
        list = tLogoList::CreateFromText(text_, false);
      } catch (const eLogoException& e) {
        eLogoException copy(e);
        copy.SetErrorPlace(0, nullptr, 0, ipNetworkRun);
        commander_.ShowError(copy);
        return;
      }
      tRefHolder hold(list);
      tLogoLocaltab* locals = tLogoLocaltab::CreateWithFrame();
      std::lock_guard<std::recursive_mutex> guard(AllThreads().ListLock());
      object = where;
      code = tlogoobject::AddRef(list && !list->IsEmpty() ? list : nullptr);
      initialLocals = locals;
    } catch (...) {
      // What cannot be prepared does not run; the answer reports the end.
    }
  }

 private:
  std::string text_;
  tsendruncommander commander_;
};

char Lower(char c) { return char(std::tolower(static_cast<unsigned char>(c))); }
char Upper(char c) { return char(std::toupper(static_cast<unsigned char>(c))); }

// The kind of a message as a status shows it: a control byte as its number.
std::string KindText(char kind) {
  const auto c = static_cast<unsigned char>(kind);
  return c < 32 || c == 127 ? "#" + std::to_string(c) : std::string(1, kind);
}

bool IsRelayedKind(char kind) {
  return kind == 'W' || kind == 'L' || kind == 'I' || kind == 'O' || kind == 'R';
}

}  // namespace

struct TLogoNetEngine::tPeer {
  QTcpSocket* socket = nullptr;
  tNetFrameCutter frames;
  std::string nick;
  bool named = false;
  bool gone = false;
  bool paused = false;  // the queue was full: its socket waits
  std::string host, address;
};

// =============================================================================================
// Life.

TLogoNetEngine::TLogoNetEngine(tmultiobject* object, tLogoNetTexts texts)
    : object_(object), texts_(std::move(texts)), drained_(std::make_shared<tLogoEvent>(true)) {
  ++gLiveEngines;
  client_ = new QTcpSocket(this);
  client_->setObjectName(QString("ClientSocket%1").arg(++gClientSocketNumber));
  client_->setReadBufferSize(kSocketReadBuffer);
  connect(client_, &QTcpSocket::connected, this, [this] { ClientConnected(); });
  connect(client_, &QTcpSocket::disconnected, this, [this] { ClientDisconnected(); });
  connect(client_, &QTcpSocket::readyRead, this, [this] { ClientReadable(); });
  connect(client_, &QTcpSocket::errorOccurred, this,
          [this](QAbstractSocket::SocketError e) { ClientError(int(e)); });
  connect(client_, &QTcpSocket::bytesWritten, this, [this] {
    if (client_->bytesToWrite() < kNetMaxUnwritten / 2) drained_->Set();
  });
}

TLogoNetEngine::~TLogoNetEngine() {
  ForgetObject();
  --gLiveEngines;
}

int TLogoNetEngine::LiveCount() { return gLiveEngines.load(); }

void TLogoNetEngine::ForgetObject() {
  object_ = nullptr;
  client_->blockSignals(true);
  WriteOut(client_, QDeadlineTimer(kWriteOutMs));
  client_->abort();
  client_->blockSignals(false);
  StopServer();
  Reset();
  drained_->Set();
}

// =============================================================================================
// Properties.

void TLogoNetEngine::SetMode(tNetMode mode) {
  if (mode == mode_) return;
  Disconnect();
  mode_ = mode;
}

int32_t TLogoNetEngine::Port() const {
  // Port 0 lets the system choose: the server tells which one it took.
  if (port_ == 0 && holdsServer_ && server_ && server_->isListening())
    return int32_t(server_->serverPort());
  return port_;
}

void TLogoNetEngine::SetPort(int32_t port) {
  // The port asked for and the one it stands for (a server on 0 took one) are no change.
  if (port == port_ || port == Port()) return;
  port_ = port;
  const bool live = mode_ == tNetMode::server
                        ? holdsServer_ && server_ && server_->isListening()
                        : mode_ == tNetMode::client &&
                              client_->state() != QAbstractSocket::UnconnectedState;
  if (!live) return;
  Disconnect();
  Connect();
}

void TLogoNetEngine::SetNickName(const std::string& name) {
  if (IsConnected() && !SameNickName(name, ownNick_)) {
    if (mode_ == tNetMode::server)
      ownNick_ = UniqueNickName(name, TakenNames(nullptr));
    else
      SendMessage(myMessage('x', name));
  }
  requestedNick_ = name;
}

std::string TLogoNetEngine::NickNameText() const {
  if (!ownNick_.empty()) return ownNick_;
  if (!requestedNick_.empty()) return requestedNick_;
  return texts_.modeWords[int(mode_)];
}

// =============================================================================================
// Connections.

void TLogoNetEngine::Connect() {
  switch (mode_) {
    case tNetMode::none:
      return;
    case tNetMode::client: {
      CloseClient(false);
      StopServer();
      if (host_.empty()) {
        Reset();
        RaiseCode(erServerMissing);
      }
      if (port_ < 1 || port_ > 65535) {
        Reset();
        RaiseCode(erServerConnect);
      }
      ownNick_.clear();
      ++clientGeneration_;
      clientFrames_.Clear();
      // Addresses and host names alike; a name is looked up without blocking.
      client_->connectToHost(HostText(host_), quint16(port_));
      return;
    }
    case tNetMode::server: {
      CloseClient(false);
      if (!AcquireServer()) RaiseCode(erServerStart);
      if (!server_->isListening()) {
        const bool listening =
            port_ >= 0 && port_ <= 65535 &&
            (server_->listen(QHostAddress::Any, quint16(port_)) ||
             server_->listen(QHostAddress::AnyIPv4, quint16(port_)));
        if (!listening) {
          StopServer();
          Reset();
          RaiseCode(erServerSetting);
        }
      }
      ownNick_ = requestedNick_.empty() ? texts_.modeWords[int(tNetMode::server)] : requestedNick_;
      return;
    }
  }
}

void TLogoNetEngine::Disconnect() {
  CloseClient(false);
  StopServer();
  Reset();
}

bool TLogoNetEngine::IsConnected() const {
  if (mode_ == tNetMode::server) return holdsServer_ && server_ && server_->isListening();
  if (mode_ == tNetMode::client)
    return !ownNick_.empty() && client_->state() == QAbstractSocket::ConnectedState;
  return false;
}

TLogoNetEngine::tSent TLogoNetEngine::Send(char kind, const std::vector<std::string>& addressees,
                                           const std::string& text) {
  if (!IsConnected()) RaiseCode(erNoConnection);
  std::vector<std::string> strings;
  strings.reserve(addressees.size() + 1);
  strings.push_back(ownNick_);
  strings.insert(strings.end(), addressees.begin(), addressees.end());
  myMessage m(kind, std::move(strings), text);
  if (EncodedBodySize(m) > kNetMaxBody) return tSent::tooBig;
  if (mode_ == tNetMode::client &&
      client_->bytesToWrite() + int64_t(text.size()) > kNetMaxUnwritten &&
      client_->bytesToWrite() > 0) {
    drained_->Reset();
    return tSent::busy;
  }
  SendMessage(std::move(m));
  return tSent::sent;
}

void TLogoNetEngine::CloseClient(bool quiet) {
  if (quiet) client_->blockSignals(true);
  WriteOut(client_, QDeadlineTimer(kWriteOutMs));
  client_->abort();
  if (quiet) client_->blockSignals(false);
  clientFrames_.Clear();
}

// ---------------------------------------------------------------- client events

void TLogoNetEngine::ClientConnected() {
  // The hello goes straight out: the connection has no nickname yet.
  Write(client_, EncodeMessage(myMessage('a', NickNameText())));
}

void TLogoNetEngine::ClientDisconnected() {
  Report(texts_.clientDisconnected);
  Reset();
}

void TLogoNetEngine::ClientError(int error) {
  const auto e = QAbstractSocket::SocketError(error);
  // A closed connection is reported as its disconnection.
  if (e == QAbstractSocket::RemoteHostClosedError) return;
  const bool connecting = client_->state() != QAbstractSocket::ConnectedState || ownNick_.empty();
  const bool connectError = e == QAbstractSocket::ConnectionRefusedError ||
                            e == QAbstractSocket::HostNotFoundError ||
                            e == QAbstractSocket::SocketTimeoutError ||
                            e == QAbstractSocket::NetworkError;
  Report(ErrorText(connecting && connectError ? texts_.eeConnect : texts_.eeGeneral));
  if (client_->state() != QAbstractSocket::ConnectedState) Reset();
}

void TLogoNetEngine::ClientReadable() {
  const uint64_t generation = clientGeneration_;
  char chunk[kReadChunk];
  for (;;) {
    std::string body;
    while (!QueueFull()) {
      const tNetFrameCutter::tResult r = clientFrames_.Next(body);
      if (r == tNetFrameCutter::tResult::needMore) break;
      if (r == tNetFrameCutter::tResult::broken) {
        // What follows would start inside a payload: the connection ends.
        Report(ErrorText(texts_.eeReceive));
        client_->abort();
        return;
      }
      FromServer(DecodeMessage(body));
      if (generation != clientGeneration_) return;
    }
    // The receiver cannot keep up: the rest waits in the socket, and TCP slows the sender.
    if (QueueFull()) {
      clientPaused_ = true;
      return;
    }
    if (client_->bytesAvailable() <= 0) return;
    const qint64 n = client_->read(chunk, sizeof chunk);
    if (n <= 0) return;
    clientFrames_.Append(chunk, size_t(n));
  }
}

void TLogoNetEngine::FromServer(myMessage&& m) {
  if (!m.wellFormed) {
    Report(Fill(texts_.receivedConfused, KindText(m.kind)));
    return;
  }
  switch (m.kind) {
    case 'b':
      ownNick_ = m.text;
      Report(texts_.clientConnected);
      return;
    case 'y':
      ownNick_ = m.text;
      return;
    case 'g':
      EndWaits(infoWaits_, &m.strings);
      return;
    case 'v':
      EndWaits(usersWaits_, &m.strings);
      return;
    case 'w':
    case 'l':
    case 'i':
    case 'o':
    case 'r':
      Queue(std::move(m));
      return;
    default:
      Report(Fill(texts_.receivedConfused, KindText(m.kind)));
  }
}

// ---------------------------------------------------------------- the server part

bool TLogoNetEngine::AcquireServer() {
  if (holdsServer_) return true;
  {
    std::lock_guard<std::mutex> guard(gServerLock);
    if (gServerHolder) return false;
    gServerHolder = this;
  }
  holdsServer_ = true;
  server_ = new QTcpServer(this);
  server_->setObjectName("ServerSocket");
  connect(server_, &QTcpServer::newConnection, this, [this] { PeerArrived(); });
  connect(server_, &QTcpServer::acceptError, this,
          [this](QAbstractSocket::SocketError) { Report(ErrorText(texts_.eeAccept)); });
  return true;
}

void TLogoNetEngine::StopServer() {
  if (!holdsServer_) return;
  {
    std::lock_guard<std::mutex> guard(gServerLock);
    if (gServerHolder == this) gServerHolder = nullptr;
  }
  holdsServer_ = false;
  const QDeadlineTimer deadline(kWriteOutMs);
  for (tPeer* p : peers_) {
    p->socket->blockSignals(true);
    if (!p->gone) WriteOut(p->socket, deadline);
    p->gone = true;
    p->socket->abort();
    p->socket->deleteLater();
    delete p;
  }
  peers_.clear();
  server_->close();
  server_->deleteLater();
  server_ = nullptr;
}

void TLogoNetEngine::PeerArrived() {
  while (server_ && server_->hasPendingConnections()) {
    QTcpSocket* socket = server_->nextPendingConnection();
    if (!socket) break;
    size_t live = 0;
    for (const tPeer* p : peers_) live += p->gone ? 0 : 1;
    if (live >= kNetMaxClients) {
      Report(ErrorText(texts_.eeAccept));
      socket->abort();
      socket->deleteLater();
      continue;
    }
    auto* peer = new tPeer;
    peer->socket = socket;
    socket->setReadBufferSize(kSocketReadBuffer);
    peer->address = PlainAddress(socket->peerAddress());
    // No reverse lookup on the GUI thread: the name the peer is known by, else its address.
    peer->host = socket->peerName().isEmpty() ? peer->address : socket->peerName().toStdString();
    peers_.push_back(peer);
    connect(socket, &QTcpSocket::readyRead, this, [this, peer] { PeerReadable(peer); });
    connect(socket, &QTcpSocket::disconnected, this, [this, peer] { PeerGone(peer); });
    Report(Fill(texts_.trialConnection, peer->host, peer->address));
  }
}

void TLogoNetEngine::PeerReadable(tPeer* peer) {
  char chunk[kReadChunk];
  for (;;) {
    std::string body;
    while (!peer->gone && !QueueFull()) {
      const tNetFrameCutter::tResult r = peer->frames.Next(body);
      if (r == tNetFrameCutter::tResult::needMore) break;
      if (r == tNetFrameCutter::tResult::broken) {
        CutPeer(peer, texts_.eeReceive);
        return;
      }
      FromClient(peer, DecodeMessage(body));
    }
    if (peer->gone) return;
    // The server's object cannot keep up: this peer waits, the others go on.
    if (QueueFull()) {
      peer->paused = true;
      return;
    }
    if (peer->socket->bytesAvailable() <= 0) return;
    const qint64 n = peer->socket->read(chunk, sizeof chunk);
    if (n <= 0) return;
    peer->frames.Append(chunk, size_t(n));
  }
}

void TLogoNetEngine::ResumeReading() {
  if (resumePending_ || QueueFull()) return;
  bool paused = clientPaused_;
  for (const tPeer* p : peers_) paused = paused || (p->paused && !p->gone);
  if (!paused) return;
  resumePending_ = true;
  // Not inside the delivery that made room: the reading may deliver again.
  QMetaObject::invokeMethod(
      this,
      [this] {
        resumePending_ = false;
        if (clientPaused_) {
          clientPaused_ = false;
          ClientReadable();
        }
        for (size_t i = 0; i < peers_.size(); ++i) {
          tPeer* p = peers_[i];
          if (!p->paused || p->gone) continue;
          p->paused = false;
          PeerReadable(p);
        }
      },
      Qt::QueuedConnection);
}

bool TLogoNetEngine::QueueFull() const {
  return queue_.size() >= kNetMaxQueued || queuedBytes_ >= kNetMaxQueuedBytes;
}

void TLogoNetEngine::CutPeer(tPeer* peer, const std::string& why) {
  if (peer->gone) return;
  Report(ErrorText(why));
  peer->socket->abort();
  PeerGone(peer);
}

void TLogoNetEngine::PeerGone(tPeer* peer) {
  if (peer->gone) return;
  peer->gone = true;
  peer->frames.Clear();
  Report(Fill(texts_.disconnected, peer->host, peer->address));
  if (reapPending_) return;
  reapPending_ = true;
  // Not now: the peer may be in the middle of its own read or of a relay's loop.
  QMetaObject::invokeMethod(this, [this] { ReapPeers(); }, Qt::QueuedConnection);
}

void TLogoNetEngine::ReapPeers() {
  reapPending_ = false;
  auto gone = std::stable_partition(peers_.begin(), peers_.end(),
                                    [](const tPeer* p) { return !p->gone; });
  for (auto it = gone; it != peers_.end(); ++it) {
    (*it)->socket->blockSignals(true);
    (*it)->socket->deleteLater();
    delete *it;
  }
  peers_.erase(gone, peers_.end());
}

std::vector<std::string> TLogoNetEngine::UserNames() const {
  std::vector<std::string> names{ownNick_};
  for (const tPeer* p : peers_)
    if (p->named && !p->gone) names.push_back(p->nick);
  return names;
}

std::vector<std::string> TLogoNetEngine::TakenNames(const tPeer* except) const {
  std::vector<std::string> names;
  if (except) names.push_back(ownNick_);
  for (const tPeer* p : peers_)
    if (p != except && p->named && !p->gone) names.push_back(p->nick);
  return names;
}

std::vector<std::string> TLogoNetEngine::InfoStrings(const std::string& name) const {
  for (const tPeer* p : peers_)
    if (p->named && !p->gone && SameNickName(p->nick, name))
      return {p->host, p->address, LocalHostName(), PlainAddress(p->socket->localAddress())};
  if (SameNickName(name, ownNick_)) return {LocalHostName(), LocalAddressText()};
  return {std::string()};
}

void TLogoNetEngine::Answer(tPeer* peer, const myMessage& m) {
  if (!Write(peer->socket, EncodeMessage(m))) CutPeer(peer, texts_.eeSend);
}

void TLogoNetEngine::FromClient(tPeer* peer, myMessage&& m) {
  if (!m.wellFormed) {
    Report(Fill(texts_.receivedConfused, KindText(m.kind)));
    return;
  }
  if (m.kind == 'a' || (m.kind == 'X' && peer->named)) {
    const std::string wanted = m.text.empty() ? texts_.modeWords[int(tNetMode::client)] : m.text;
    peer->nick = UniqueNickName(wanted, TakenNames(peer));
    const bool hello = !peer->named;
    peer->named = true;
    Answer(peer, myMessage(m.kind == 'a' ? 'b' : 'y', peer->nick));
    if (hello) Report(Fill(texts_.clientConnected2, peer->host, peer->address));
    return;
  }
  // Nothing but the hello counts before it.
  if (!peer->named) return;
  if (m.kind == 'U') {
    Answer(peer, myMessage('v', UserNames(), std::string()));
  } else if (m.kind == 'F') {
    Answer(peer, myMessage('g', InfoStrings(m.text), m.text));
  } else if (IsRelayedKind(m.kind)) {
    // The sender is the one the server knows, whatever the frame says.
    if (m.strings.empty())
      m.strings.push_back(peer->nick);
    else
      m.strings[0] = peer->nick;
    m.kind = Lower(m.kind);
    SendMessage(std::move(m));
  } else {
    // A client cannot rename, welcome or answer for the server.
    Report(Fill(texts_.receivedConfused, KindText(m.kind)));
  }
}

// ---------------------------------------------------------------- both

bool TLogoNetEngine::Write(QTcpSocket* socket, const std::string& frame) {
  if (socket->bytesToWrite() + int64_t(frame.size()) > kNetMaxUnwritten && socket->bytesToWrite() > 0)
    return false;
  return socket->write(frame.data(), qint64(frame.size())) == qint64(frame.size());
}

void TLogoNetEngine::SendMessage(myMessage m) {
  if (mode_ == tNetMode::client) {
    m.kind = Upper(m.kind);
    if (client_->state() == QAbstractSocket::ConnectedState && !Write(client_, EncodeMessage(m))) {
      Report(ErrorText(texts_.eeSend));
      client_->abort();
    }
    return;
  }
  if (mode_ != tNetMode::server) return;
  // Every addressee gets the message with its sender only, encoded once.
  std::vector<std::string> sender;
  if (!m.strings.empty()) sender.push_back(m.strings[0]);
  const std::string frame = EncodeMessage(myMessage(m.kind, sender, m.text));
  for (size_t i = 0; i < peers_.size(); ++i) {
    tPeer* p = peers_[i];
    if (p->gone || !p->named || !MessageReaches(p->nick, m.strings)) continue;
    if (!Write(p->socket, frame)) CutPeer(p, texts_.eeSend);
  }
  if (MessageReaches(ownNick_, m.strings)) Queue(myMessage(m.kind, std::move(sender), std::move(m.text)));
}

void TLogoNetEngine::Reset() {
  ++serial_;
  received_ = tNetReceived{serial_, 0, nullptr};
  sender_.clear();
  hasSender_ = false;
  receivedObject_.reset();
  queue_.clear();
  queuedBytes_ = 0;
  frontDelivered_ = false;
  runAnswerTo_.clear();
  clientFrames_.Clear();
  ownNick_.clear();
  ++clientGeneration_;
  // The connection's end answers every wait with nothing.
  EndWaits(usersWaits_, nullptr);
  EndWaits(infoWaits_, nullptr);
  drained_->Set();
}

void TLogoNetEngine::EndWaits(std::vector<std::shared_ptr<tNetAnswerWait>>& waits,
                              const std::vector<std::string>* answer) {
  for (auto& w : waits) {
    if (answer) {
      w->answer = *answer;
      w->answered = true;
    }
    w->ready->Set();
  }
  waits.clear();
}

std::shared_ptr<tNetAnswerWait> TLogoNetEngine::RequestUsers() {
  auto w = std::make_shared<tNetAnswerWait>();
  w->ready = std::make_shared<tLogoEvent>(false);
  if (IsConnected() && mode_ == tNetMode::client) {
    usersWaits_.push_back(w);
    SendMessage(myMessage('u'));
    return w;
  }
  if (IsConnected()) w->answer = UserNames();
  w->answered = true;
  w->ready->Set();
  return w;
}

std::shared_ptr<tNetAnswerWait> TLogoNetEngine::RequestInfo(const std::string& name) {
  auto w = std::make_shared<tNetAnswerWait>();
  w->ready = std::make_shared<tLogoEvent>(false);
  const std::string who = name.empty() ? ownNick_ : name;
  if (IsConnected() && mode_ == tNetMode::client) {
    infoWaits_.push_back(w);
    SendMessage(myMessage('f', who));
    return w;
  }
  if (IsConnected()) w->answer = InfoStrings(who);
  w->answered = true;
  w->ready->Set();
  return w;
}

bool TLogoNetEngine::Sender(std::string& sender) const {
  sender = sender_;
  return hasSender_;
}

std::string TLogoNetEngine::ErrorText(const std::string& kind) const {
  return Fill(texts_.errorConnecting, kind);
}

// ---------------------------------------------------------------- status reports

void TLogoNetEngine::Report(const std::string& text) {
  if (statusBusy_) {
    if (pendingStatus_.size() < kNetMaxStatus) {
      pendingStatus_.push_back(text);
    } else if (!statusDropped_) {
      // The handler cannot keep up: the reports past the bound go, and it is told so once.
      pendingStatus_.back() = texts_.statusDropped;
      statusDropped_ = true;
    }
    return;
  }
  status_ = text;
  StartStatusEvent();
}

void TLogoNetEngine::StartStatusEvent() {
  statusBusy_ = StartEvent(gBuiltinCodes.onStatusChanged, &StatusDoneRoutine);
}

void TLogoNetEngine::StatusDone() {
  statusBusy_ = false;
  statusDropped_ = false;
  if (pendingStatus_.empty()) return;
  status_ = std::move(pendingStatus_.front());
  pendingStatus_.pop_front();
  StartStatusEvent();
}

void TLogoNetEngine::StatusDoneRoutine(void* target, void*) {
  static_cast<TLogoNetEngine*>(target)->StatusDone();
}

// ---------------------------------------------------------------- received messages

bool TLogoNetEngine::StartEvent(uint32_t event, void (*done)(void*, void*)) {
  if (!object_ || !event || !object_->MayHandle(event)) return false;
  tGuiStart start;
  start.resolve = &ResolveEventHandler;
  start.data = event;
  try {
    tGuiStartedProcess::Create(start, tDoneCallback{done, this, object_});
    return true;
  } catch (...) {
    // No thread could be made: the event is over.
    return false;
  }
}

void TLogoNetEngine::Queue(myMessage&& m) {
  const size_t size = m.text.size();
  if (queue_.size() >= kNetMaxQueued || queuedBytes_ + size > kNetMaxQueuedBytes) {
    Report(Fill(texts_.messageDropped, m.strings.empty() ? std::string() : m.strings[0]));
    return;
  }
  queuedBytes_ += size;
  queue_.push_back(std::move(m));
  DeliverNext();
}

void TLogoNetEngine::DeliverNext() {
  // A delivery that ends at once moves on to the next message here, not by recursion.
  if (inDeliverNext_) return;
  inDeliverNext_ = true;
  while (!delivering_ && !queue_.empty()) {
    myMessage& m = queue_.front();
    // Its bytes leave the queue now, for the received value or nowhere.
    queuedBytes_ -= std::min(queuedBytes_, m.text.size());
    bool waits = false;
    const bool withSender = !m.strings.empty();
    auto keep = [&](char kind) {
      received_ = tNetReceived{++serial_, kind, std::make_shared<const std::string>(std::move(m.text))};
      sender_ = withSender ? m.strings[0] : std::string();
      hasSender_ = withSender;
    };
    switch (m.kind) {
      case 'w':
      case 'l':
      case 'i':
        keep(m.kind);
        Report(texts_.receivedData);
        waits = StartEvent(gBuiltinCodes.onReceive, &DeliveryDoneRoutine);
        break;
      case 'o':
        receivedObject_ = std::make_shared<const std::string>(std::move(m.text));
        sender_ = withSender ? m.strings[0] : std::string();
        hasSender_ = withSender;
        Report(texts_.receivedObject);
        waits = StartEvent(gBuiltinCodes.onReceiveObject, &DeliveryDoneRoutine);
        break;
      case 'r': {
        // A run request without a sender has nobody to answer.
        if (!withSender) break;
        runAnswerTo_ = {ownNick_, m.strings[0]};
        if (runEnabled_) {
          Report(texts_.receivedData);
          try {
            tNetRunProcess::Create(m.text, tDoneCallback{&RunDoneRoutine, this, object_});
            waits = object_ != nullptr;
          } catch (...) {
            waits = false;
          }
          if (!waits) runAnswerTo_.clear();
          break;
        }
        // Refused: the list reaches onReceive, the requester hears why.
        std::vector<std::string> to = std::move(runAnswerTo_);
        runAnswerTo_.clear();
        keep('l');
        SendMessage(myMessage('w', std::move(to), texts_.runRefused));
        Report(texts_.receivedData);
        waits = StartEvent(gBuiltinCodes.onReceive, &DeliveryDoneRoutine);
        break;
      }
      default:
        Report(Fill(texts_.receivedConfused, KindText(m.kind)));
        break;
    }
    if (waits) {
      delivering_ = true;
      frontDelivered_ = true;
      break;
    }
    queue_.pop_front();
  }
  inDeliverNext_ = false;
  ResumeReading();
}

void TLogoNetEngine::DeliveryDone() {
  if (!delivering_) return;
  delivering_ = false;
  // A reset meanwhile emptied the queue: what stands first now has not been delivered.
  if (frontDelivered_ && !queue_.empty()) queue_.pop_front();
  frontDelivered_ = false;
  DeliverNext();
}

void TLogoNetEngine::DeliveryDoneRoutine(void* target, void*) {
  static_cast<TLogoNetEngine*>(target)->DeliveryDone();
}

void TLogoNetEngine::RunDone(const std::string& answer) {
  if (!runAnswerTo_.empty()) {
    const std::string text = answer.empty() ? std::string("OK") : answer;
    const char kind = text.compare(0, 4, "OK: ") == 0 ? 'l' : 'w';
    std::vector<std::string> to = std::move(runAnswerTo_);
    runAnswerTo_.clear();
    if (IsConnected()) SendMessage(myMessage(kind, std::move(to), text));
  }
  DeliveryDone();
}

void TLogoNetEngine::RunDoneRoutine(void* target, void* sender) {
  auto* process = static_cast<tLogoprocess*>(sender);
  auto* run = dynamic_cast<tNetRunProcess*>(process);
  static_cast<TLogoNetEngine*>(target)->RunDone(run ? run->Answer() : std::string());
}
