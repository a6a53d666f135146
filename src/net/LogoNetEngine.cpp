#include "net/LogoNetEngine.h"

#include <sys/socket.h>

#include <QDeadlineTimer>
#include <QHostAddress>
#include <QHostInfo>
#include <QMetaObject>
#include <QNetworkInterface>
#include <QSignalBlocker>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "core/errors/Errors.h"
#include "core/eval/Evaluator.h"
#include "core/names/NameCodes.h"
#include "core/processes/Processes.h"
#include "core/processes/ThreadState.h"
#include "core/services/WorldServices.h"
#include "core/support/GuiCall.h"
#include "core/tables/Locals.h"
#include "core/values/LogoList.h"
#include "core/values/LogoObject.h"
#include "core/values/LogoStack.h"
#include "net/LogoNetLayer.h"
#include "net/base/LogoNetNames.h"
#include "world/objects/MultiObj.h"
#include "world/services/WindowServices.h"

namespace {

constexpr qint64 kReadChunk = 64 * 1024;
// What Qt buffers of a connection before we read it.
constexpr qint64 kSocketReadBuffer = 1 << 20;

// What a program sent just before it disconnects or ends still goes out: abort drops what Qt
// has not handed to the system yet, and a send is written there only when the event loop runs.
// Bounded, so a peer that reads nothing cannot hold the end up.
constexpr int kWriteOutMs = 1000;
// How long a closing connection waits for the peer's own end once ours is sent.
constexpr int kPeerEndMs = 200;
// How often a server looks for connections without a hello or with a stalled frame.
constexpr int kWatchMs = 250;

void WriteOut(QTcpSocket* socket, const QDeadlineTimer& deadline) {
  if (socket->state() != QAbstractSocket::ConnectedState) return;
  // What arrives meanwhile is not delivered: the connection is closing.
  const QSignalBlocker quiet(socket);
  while (socket->bytesToWrite() > 0 && !deadline.hasExpired())
    if (!socket->waitForBytesWritten(int(std::max<qint64>(1, deadline.remainingTime())))) break;
}

// Ends a connection so that the peer loses nothing: what is still to be written goes out,
// then our end is sent after it (shutdown for writing), and what the peer still sends is read
// and dropped until its own end comes or the bound passes. Only then the socket closes: a
// close with unread bytes resets the connection, and the reset also throws away what our
// system had not sent yet.
void CloseGracefully(QTcpSocket* socket, const QDeadlineTimer& deadline) {
  const QSignalBlocker quiet(socket);
  if (socket->state() == QAbstractSocket::ConnectedState) {
    WriteOut(socket, deadline);
    const qintptr fd = socket->socketDescriptor();
    if (fd >= 0 && socket->bytesToWrite() == 0 && ::shutdown(int(fd), SHUT_WR) == 0) {
      const QDeadlineTimer peerEnd(std::min<qint64>(kPeerEndMs, std::max<qint64>(0, deadline.remainingTime())));
      while (socket->state() == QAbstractSocket::ConnectedState && !peerEnd.hasExpired()) {
        socket->readAll();
        if (!socket->waitForReadyRead(int(std::max<qint64>(1, peerEnd.remainingTime())))) break;
      }
      socket->readAll();
    }
  }
  socket->abort();
}

int64_t SecondsSetting(const char* name, int64_t fallbackMs) {
  const char* text = std::getenv(name);
  if (!text || !*text) return fallbackMs;
  char* end = nullptr;
  const long seconds = std::strtol(text, &end, 10);
  if (*end || seconds < 1 || seconds > 3600) return fallbackMs;
  return int64_t(seconds) * 1000;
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

// The object a process works for: its done callback's, nil once the object ended (which
// clears the callback).
tlogoobject* CallbackObject(tLogoprocess& process) {
  std::lock_guard<std::recursive_mutex> guard(AllThreads().ListLock());
  const tDoneCallback d = process.DoneCallback();
  return d.routine ? d.forObject : nullptr;
}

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
      tlogoobject* forObject = CallbackObject(*this);
      // The net object ended before the run began: nothing runs.
      if (!forObject) return;
      tlogoobject* where = WindowServices().MainWindow();
      if (!where) where = ObjectModel().mainObject;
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

// How long a delivery process waits for the next message before it ends.
constexpr int64_t kDeliveryWaitMs = 20;

// The delivery of received messages to the object's handlers: one process runs "onReceive"
// or "onReceiveObject" for one message after another, each once the previous one has ended,
// as a process of its own per message would, but without a thread and a round of the GUI
// thread's events for each. After a handler it tells the engine (posted to the GUI thread)
// and waits a little, without the interpreter lock, for the engine to hand it the next one;
// it ends when none comes.
class tNetDeliveryProcess : public tLogoprocess {
 public:
  static tProcessRef Create(std::shared_ptr<tNetEngineLink> link, uint64_t serial,
                            uint32_t event, tDoneCallback done) {
    return Launch(new tNetDeliveryProcess(std::move(link), serial, event, done));
  }
  uint64_t Serial() const { return serial_; }
  // The event it was handed and could not run, stopped first.
  uint32_t Unrun() const { return unrun_; }

 protected:
  tNetDeliveryProcess(std::shared_ptr<tNetEngineLink> link, uint64_t serial, uint32_t event,
                      tDoneCallback done)
      : tLogoprocess({.data = event, .kind = ipEvent, .done = done}),
        link_(std::move(link)),
        serial_(serial) {}

  void PrepareStart() override {
    try {
      tlogoobject* target = CallbackObject(*this);
      // The object ended before the process got the lock: nothing runs.
      if (!target) return;
      std::string text = EventProcessName(target, data);
      tLogoLocaltab* locals = tLogoLocaltab::CreateWithFrame();
      std::lock_guard<std::recursive_mutex> guard(AllThreads().ListLock());
      name = std::move(text);
      object = target;
      initialLocals = locals;
    } catch (...) {
    }
  }

  void Run() override {
    if (!object) {
      stopRequested.store(1, std::memory_order_release);
      return;
    }
    uint32_t event = data;
    for (;;) {
      RunHandler(event);
      link_->StartWaiting();
      PostToGuiThread([link = link_, serial = serial_] {
        if (TLogoNetEngine* engine = link->engine) engine->DeliveryHandled(serial);
      });
      ReleaseLock(true);
      event = link_->TakeHanded(stopEvent, kDeliveryWaitMs);
      RegainLock(false);
      // A stop ends the process here; a message it was handed goes to a process of its own.
      if (stopRequested.load(std::memory_order_acquire)) {
        unrun_ = event;
        throw eTerminateException(0);
      }
      if (!event) break;
      if (event != data) {
        std::string text = EventProcessName(object, event);
        std::lock_guard<std::recursive_mutex> guard(AllThreads().ListLock());
        name = std::move(text);
        data = event;
      }
    }
    stopRequested.store(1, std::memory_order_release);
  }

 private:
  // The handler as its own process would run it: a fresh frame, the object current and no
  // tell list of an earlier handler; its error is reported and the next message still comes.
  void RunHandler(uint32_t event) {
    tlogoobject* handler = WorldServices().EventHandler(object, event);
    if (!handler || handler->IsEmpty()) return;
    tRefHolder hold(handler);
    ThreadState& state = CurrentThreadState();
    tLogoStack& stack = *state.valueStack;
    const int32_t height = stack.count;
    auto report = [this](const std::exception& e) {
      try {
        commander->AbortInput();
        commander->ShowError(e);
      } catch (...) {
      }
    };
    try {
      WithPushedWho(object, [&] {
        state.locals->PushFrame(nullptr, 0);
        try {
          try {
            RunValue(handler);
          } catch (eOutputException* carrier) {
            EndAtTopLevel(state, carrier, false);
          }
          if (state.stopFlag == 1) EndAtTopLevel(state, nullptr, false);
        } catch (...) {
          state.locals->PopFrame();
          throw;
        }
        state.locals->PopFrame();
      });
    } catch (eLogoException& e) {
      e.SetErrorPlace(event, object, 0, ipEvent);
      report(e);
    } catch (const eTerminateException& e) {
      // A throw to the top level ends the handler only; a stop ends the process.
      if (e.kind != 1 || stopEvent.IsSet()) throw;
    } catch (eOutputException*) {
      report(eLogoException(erWrongPlace));
    } catch (const std::exception& e) {
      report(e);
    }
    state.stopFlag = 0;
    stack.DropTo(height);
  }

  std::shared_ptr<tNetEngineLink> link_;
  uint64_t serial_;
  uint32_t unrun_ = 0;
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

bool IsDataKind(char kind) {
  return kind == 'w' || kind == 'l' || kind == 'i' || kind == 'o' || kind == 'r';
}

// Prepare's answer for a message that waits for a remote run to end.
constexpr uint32_t kRunEvent = UINT32_MAX;

}  // namespace

tNetBounds tNetBounds::FromEnvironment() {
  tNetBounds b;
  b.helloMs = SecondsSetting("LOGO_NET_HELLO_SECONDS", b.helloMs);
  b.stallMs = SecondsSetting("LOGO_NET_STALL_SECONDS", b.stallMs);
  return b;
}

struct TLogoNetEngine::tPeer {
  QTcpSocket* socket = nullptr;
  tNetFrameCutter frames;
  std::string nick;
  bool named = false;
  bool gone = false;
  bool paused = false;  // its next message waits for room in the object's queue
  bool closed = false;  // it closed its side: what it sent before is handled first
  bool hasHeld = false;
  myMessage held;       // that next message, already cut from the bytes
  int64_t since = 0;    // when it came, on the engine's clock
  int64_t lastBytes = 0;
  std::string host, address;
};

// =============================================================================================
// Life.

TLogoNetEngine::TLogoNetEngine(tmultiobject* object, tLogoNetTexts texts)
    : object_(object),
      texts_(std::move(texts)),
      bounds_(tNetBounds::FromEnvironment()),
      link_(std::make_shared<tNetEngineLink>()),
      drained_(std::make_shared<tLogoEvent>(true)) {
  ++NetLayer().liveEngines;
  clock_.start();
  link_->engine = this;
  LiveNetEngines().Add(this);
  client_ = new QTcpSocket(this);
  client_->setObjectName(QString("ClientSocket%1").arg(++NetLayer().clientSocketNumber));
  client_->setReadBufferSize(kSocketReadBuffer);
  connect(client_, &QTcpSocket::connected, this, [this] { ClientConnected(); });
  connect(client_, &QTcpSocket::disconnected, this, [this] { ClientClosed(); });
  connect(client_, &QTcpSocket::readyRead, this, [this] { ClientReadable(); });
  connect(client_, &QTcpSocket::errorOccurred, this,
          [this](QAbstractSocket::SocketError e) { ClientError(int(e)); });
  connect(client_, &QTcpSocket::bytesWritten, this, [this] {
    if (client_->bytesToWrite() < kNetMaxUnwritten / 2) drained_->Set();
    RefreshSendGate();
  });
}

TLogoNetEngine::~TLogoNetEngine() {
  ForgetObject();
  link_->engine = nullptr;
  LiveNetEngines().Remove(this);
  --NetLayer().liveEngines;
}

int TLogoNetEngine::LiveCount() { return NetLayer().liveEngines.load(); }

void TLogoNetEngine::ForgetObject() { EndConnections(QDeadlineTimer(kWriteOutMs)); }

void TLogoNetEngine::EndConnections(const QDeadlineTimer& deadline) {
  object_ = nullptr;
  client_->blockSignals(true);
  CloseGracefully(client_, deadline);
  client_->blockSignals(false);
  clientFrames_.Clear();
  StopServer(deadline);
  Reset();
  drained_->Set();
}

void tNetEngineList::Remove(TLogoNetEngine* engine) {
  engines_.erase(std::remove(engines_.begin(), engines_.end(), engine), engines_.end());
}

void tNetEngineList::EndConnections() {
  // Sends a process handed on just before the end are written first.
  DrainGuiCalls();
  const QDeadlineTimer deadline(kWriteOutMs);
  // Ending one may not end another, but the list is copied all the same.
  const std::vector<TLogoNetEngine*> engines = engines_;
  for (TLogoNetEngine* e : engines) e->EndConnections(deadline);
}

// =============================================================================================
// Properties.

void TLogoNetEngine::SetMode(tNetMode mode) {
  if (mode == mode_) return;
  Disconnect();
  mode_ = mode;
  ConnectionChanged();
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
  // Every server refuses a longer one, so it is refused here already.
  if (!NickNameFits(name))
    RaiseMinMax(NewLogoInt(int32_t(std::min<size_t>(name.size(), INT32_MAX))), 0,
                int32_t(kNetMaxNickName));
  if (IsConnected() && !SameNickName(name, ownNick_)) {
    if (mode_ == tNetMode::server) {
      ownNick_ = UniqueNickName(name, TakenNames(nullptr));
      ConnectionChanged();
    } else {
      SendMessage(myMessage('x', name));
    }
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
      CloseClient();
      StopServer(QDeadlineTimer(kWriteOutMs));
      if (host_.empty()) {
        Reset();
        RaiseCode(erServerMissing);
      }
      if (port_ < 1 || port_ > 65535) {
        Reset();
        RaiseCode(erServerConnect);
      }
      ownNick_.clear();
      ConnectionChanged();
      ++clientGeneration_;
      clientFrames_.Clear();
      // The last connection's end no longer resets this one.
      resetWhenDelivered_ = false;
      // Addresses and host names alike; a name is looked up without blocking.
      client_->connectToHost(HostText(host_), quint16(port_));
      return;
    }
    case tNetMode::server: {
      CloseClient();
      if (!AcquireServer()) RaiseCode(erServerStart);
      if (!server_->isListening()) {
        const bool listening =
            port_ >= 0 && port_ <= 65535 &&
            (server_->listen(QHostAddress::Any, quint16(port_)) ||
             server_->listen(QHostAddress::AnyIPv4, quint16(port_)));
        if (!listening) {
          StopServer(QDeadlineTimer(kWriteOutMs));
          Reset();
          RaiseCode(erServerSetting);
        }
      }
      ownNick_ = requestedNick_.empty() ? texts_.modeWords[int(tNetMode::server)] : requestedNick_;
      ConnectionChanged();
      return;
    }
  }
}

void TLogoNetEngine::Disconnect() {
  CloseClient();
  StopServer(QDeadlineTimer(kWriteOutMs));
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
  if (EncodedBodySize(ownNick_.size(), addressees, text.size()) > kNetMaxBody) return tSent::tooBig;
  if (mode_ == tNetMode::client &&
      client_->bytesToWrite() + int64_t(text.size()) > kNetMaxUnwritten &&
      client_->bytesToWrite() > 0) {
    drained_->Reset();
    return tSent::busy;
  }
  Transmit(kind, addressees, text);
  return tSent::sent;
}

void TLogoNetEngine::Transmit(char kind, const std::vector<std::string>& addressees,
                              const std::string& text) {
  std::vector<std::string> strings;
  strings.reserve(addressees.size() + 1);
  strings.push_back(ownNick_);
  strings.insert(strings.end(), addressees.begin(), addressees.end());
  SendMessage(myMessage(kind, std::move(strings), text));
  // What the program sends goes to the system now, not on the event loop's next turn: the
  // program may end or wait without one.
  if (mode_ == tNetMode::client) {
    client_->flush();
  } else {
    for (tPeer* p : peers_)
      if (!p->gone && p->socket->bytesToWrite() > 0) p->socket->flush();
  }
  RefreshSendGate();
}

bool TLogoNetEngine::PostSend(char kind, const std::vector<std::string>& addressees,
                              const std::string& text) {
  const auto size = int64_t(text.size());
  if (size > kNetMaxPostedSend) return false;
  {
    std::lock_guard<std::mutex> guard(gate_.lock);
    // Not connected, too big or held back: Send says so, or waits.
    if (!gate_.connected ||
        EncodedBodySize(gate_.nick.size(), addressees, text.size()) > kNetMaxBody ||
        gate_.unwritten + gate_.posted + size > kNetMaxUnwritten / 2)
      return false;
    // A server's words to itself are received at once, as the process may read them next.
    if (gate_.serving)
      for (const std::string& name : addressees)
        if (SameNickName(name, gate_.nick)) return false;
    gate_.posted += size;
  }
  PostToGuiThread([link = link_, kind, addressees, text] {
    if (TLogoNetEngine* engine = link->engine) engine->SendPosted(kind, addressees, text);
  });
  return true;
}

void TLogoNetEngine::SendPosted(char kind, const std::vector<std::string>& addressees,
                                const std::string& text) {
  {
    std::lock_guard<std::mutex> guard(gate_.lock);
    gate_.posted -= std::min(gate_.posted, int64_t(text.size()));
  }
  // The connection ended on its way here: the words go with it, as those it had not written.
  if (!IsConnected()) return;
  Transmit(kind, addressees, text);
}

void TLogoNetEngine::ConnectionChanged() {
  RefreshSendGate();
  std::vector<std::string> names;
  const bool serving = mode_ == tNetMode::server && IsConnected();
  if (serving) names = UserNames();
  std::lock_guard<std::mutex> guard(gate_.lock);
  gate_.serving = serving;
  gate_.users = std::move(names);
}

bool TLogoNetEngine::ServerUsers(std::vector<std::string>& names) const {
  std::lock_guard<std::mutex> guard(gate_.lock);
  if (!gate_.serving) return false;
  names = gate_.users;
  return true;
}

void TLogoNetEngine::RefreshSendGate() {
  const bool connected = IsConnected();
  const int64_t unwritten = mode_ == tNetMode::client ? client_->bytesToWrite() : 0;
  std::lock_guard<std::mutex> guard(gate_.lock);
  gate_.connected = connected;
  gate_.nick = ownNick_;
  gate_.unwritten = unwritten;
}

void TLogoNetEngine::CloseClient() {
  const bool wasConnected = client_->state() == QAbstractSocket::ConnectedState;
  client_->blockSignals(true);
  CloseGracefully(client_, QDeadlineTimer(kWriteOutMs));
  client_->blockSignals(false);
  clientFrames_.Clear();
  clientHasHeld_ = false;
  clientHeld_ = myMessage();
  clientPaused_ = false;
  clientClosing_ = false;
  // Our own end of a connection is told as its end would be, and resets.
  if (wasConnected) {
    Report(texts_.clientDisconnected);
    Reset();
  }
  ConnectionChanged();
}

// ---------------------------------------------------------------- client events

void TLogoNetEngine::ClientConnected() {
  // The hello goes straight out: the connection has no nickname yet.
  Write(client_, EncodeMessage(myMessage('a', NickNameText())));
}

void TLogoNetEngine::ClientClosed() {
  if (clientClosing_) return;
  // What the server sent before its end is still read and delivered, in order; what Qt
  // holds of it is taken now, before the socket can forget it.
  const QByteArray rest = client_->readAll();
  clientFrames_.Append(rest.constData(), size_t(rest.size()));
  clientClosing_ = true;
  ConnectionChanged();
  if (!clientPaused_) ClientReadable();
}

// Everything the closed connection brought has been cut: once the queue has delivered it,
// the end is reported and the object reset.
void TLogoNetEngine::ClientReadDone() {
  clientClosing_ = false;
  clientFrames_.Clear();
  // No answer can come any more.
  ownNick_.clear();
  ConnectionChanged();
  EndWaits(usersWaits_, nullptr);
  EndWaits(infoWaits_, nullptr);
  resetWhenDelivered_ = true;
  ResetIfDelivered();
}

void TLogoNetEngine::ResetIfDelivered() {
  if (!resetWhenDelivered_ || !queue_.empty() || delivering_) return;
  Report(texts_.clientDisconnected);
  Reset();
}

void TLogoNetEngine::ClientError(int error) {
  const auto e = QAbstractSocket::SocketError(error);
  // A closed connection is reported as its disconnection.
  if (e == QAbstractSocket::RemoteHostClosedError || clientClosing_) return;
  const bool connecting = client_->state() != QAbstractSocket::ConnectedState || ownNick_.empty();
  const bool connectError = e == QAbstractSocket::ConnectionRefusedError ||
                            e == QAbstractSocket::HostNotFoundError ||
                            e == QAbstractSocket::SocketTimeoutError ||
                            e == QAbstractSocket::NetworkError;
  Report(ErrorText(connecting && connectError ? texts_.eeConnect : texts_.eeGeneral));
  if (client_->state() != QAbstractSocket::ConnectedState) Reset();
  ConnectionChanged();
}

void TLogoNetEngine::ClientReadable() {
  if (clientPaused_) return;
  const uint64_t generation = clientGeneration_;
  char chunk[kReadChunk];
  for (;;) {
    if (clientHasHeld_) {
      if (!FromServer(clientHeld_)) {
        clientPaused_ = true;
        return;
      }
      clientHasHeld_ = false;
      clientHeld_ = myMessage();
      if (generation != clientGeneration_) return;
    }
    std::string body;
    for (;;) {
      const tNetFrameCutter::tResult r = clientFrames_.Next(body);
      if (r == tNetFrameCutter::tResult::needMore) break;
      if (r == tNetFrameCutter::tResult::broken) {
        // What follows would start inside a payload: the connection ends.
        Report(ErrorText(texts_.eeReceive));
        if (clientClosing_) {
          ClientReadDone();
        } else {
          client_->abort();
        }
        return;
      }
      myMessage m = DecodeMessage(body);
      if (!FromServer(m)) {
        // The receiver cannot keep up: the rest waits in the socket, and TCP slows the sender.
        clientHeld_ = std::move(m);
        clientHasHeld_ = true;
        clientPaused_ = true;
        return;
      }
      if (generation != clientGeneration_) return;
    }
    if (clientClosing_) {
      ClientReadDone();
      return;
    }
    if (client_->bytesAvailable() <= 0) return;
    const qint64 n = client_->read(chunk, sizeof chunk);
    if (n <= 0) return;
    clientFrames_.Append(chunk, size_t(n));
  }
}

bool TLogoNetEngine::FromServer(myMessage& m) {
  if (!m.wellFormed) {
    Report(Fill(texts_.receivedConfused, KindText(m.kind)));
    return true;
  }
  switch (m.kind) {
    case 'b':
      ownNick_ = m.text;
      ConnectionChanged();
      Report(texts_.clientConnected);
      return true;
    case 'y':
      ownNick_ = m.text;
      ConnectionChanged();
      return true;
    case 'g':
      EndWaits(infoWaits_, &m.strings);
      return true;
    case 'v':
      EndWaits(usersWaits_, &m.strings);
      return true;
    default:
      if (!IsDataKind(m.kind)) {
        Report(Fill(texts_.receivedConfused, KindText(m.kind)));
        return true;
      }
      if (QueueFull()) return false;
      Queue(std::move(m));
      return true;
  }
}

// ---------------------------------------------------------------- the server part

bool TLogoNetEngine::AcquireServer() {
  if (holdsServer_) return true;
  {
    tNetLayer& layer = NetLayer();
    std::lock_guard<std::mutex> guard(layer.serverLock);
    if (layer.serverHolder) return false;
    layer.serverHolder = this;
  }
  holdsServer_ = true;
  server_ = new QTcpServer(this);
  server_->setObjectName("ServerSocket");
  connect(server_, &QTcpServer::newConnection, this, [this] { PeerArrived(); });
  connect(server_, &QTcpServer::acceptError, this,
          [this](QAbstractSocket::SocketError) { Report(ErrorText(texts_.eeAccept)); });
  watch_ = new QTimer(this);
  watch_->setInterval(kWatchMs);
  connect(watch_, &QTimer::timeout, this, [this] { WatchPeers(); });
  return true;
}

void TLogoNetEngine::StopServer(const QDeadlineTimer& deadline) {
  if (!holdsServer_) return;
  {
    tNetLayer& layer = NetLayer();
    std::lock_guard<std::mutex> guard(layer.serverLock);
    if (layer.serverHolder == this) layer.serverHolder = nullptr;
  }
  holdsServer_ = false;
  for (tPeer* p : peers_) {
    p->socket->blockSignals(true);
    if (!p->gone) CloseGracefully(p->socket, deadline);
    p->gone = true;
    p->socket->abort();
    p->socket->deleteLater();
    delete p;
  }
  peers_.clear();
  acceptPaused_ = false;
  delete watch_;
  watch_ = nullptr;
  server_->close();
  server_->deleteLater();
  server_ = nullptr;
  ConnectionChanged();
}

void TLogoNetEngine::PeerArrived() {
  while (server_ && server_->hasPendingConnections()) {
    size_t live = 0;
    bool waitingForHello = false;
    for (const tPeer* p : peers_) {
      if (p->gone) continue;
      ++live;
      waitingForHello = waitingForHello || !p->named;
    }
    if (live >= kNetMaxClients) {
      // A connection yet to say hello has its slot for a few seconds only: the newcomer
      // waits for it, its hello with its system, and is taken when the slot frees.
      if (waitingForHello) {
        server_->pauseAccepting();
        acceptPaused_ = true;
        return;
      }
      QTcpSocket* socket = server_->nextPendingConnection();
      if (!socket) break;
      Report(ErrorText(texts_.eeAccept));
      socket->abort();
      socket->deleteLater();
      continue;
    }
    QTcpSocket* socket = server_->nextPendingConnection();
    if (!socket) break;
    auto* peer = new tPeer;
    peer->socket = socket;
    // Before its hello a connection sends a small frame or none.
    peer->frames.SetMaxBody(kNetMaxHelloBody);
    peer->since = peer->lastBytes = clock_.elapsed();
    socket->setReadBufferSize(kSocketReadBuffer);
    peer->address = PlainAddress(socket->peerAddress());
    // No reverse lookup on the GUI thread: the name the peer is known by, else its address.
    peer->host = socket->peerName().isEmpty() ? peer->address : socket->peerName().toStdString();
    peers_.push_back(peer);
    connect(socket, &QTcpSocket::readyRead, this, [this, peer] { PeerReadable(peer); });
    connect(socket, &QTcpSocket::disconnected, this, [this, peer] { PeerClosed(peer); });
    Report(Fill(texts_.trialConnection, peer->host, peer->address));
    if (watch_ && !watch_->isActive()) watch_->start();
    // Bytes that came while it waited to be taken.
    if (socket->bytesAvailable() > 0) PeerReadable(peer);
    if (socket->state() != QAbstractSocket::ConnectedState) PeerClosed(peer);
  }
}

void TLogoNetEngine::PeerReadable(tPeer* peer) {
  if (peer->gone || peer->paused) return;
  char chunk[kReadChunk];
  for (;;) {
    if (peer->hasHeld) {
      if (!FromClient(peer, peer->held)) {
        peer->paused = true;
        return;
      }
      peer->hasHeld = false;
      peer->held = myMessage();
    }
    std::string body;
    for (;;) {
      if (peer->gone) return;
      const tNetFrameCutter::tResult r = peer->frames.Next(body);
      if (r == tNetFrameCutter::tResult::needMore) break;
      if (r == tNetFrameCutter::tResult::broken) {
        // Before the hello only a small hello may come: a larger frame is a nickname that
        // is far too long.
        if (!peer->named && peer->frames.TooBig())
          DropPeer(peer, Fill(texts_.nickNameRefused, peer->host, peer->address));
        else
          CutPeer(peer, texts_.eeReceive);
        return;
      }
      myMessage m = DecodeMessage(body);
      if (!FromClient(peer, m)) {
        // The server's object cannot keep up: this peer waits, the others and the relay's
        // own work go on.
        peer->held = std::move(m);
        peer->hasHeld = true;
        peer->paused = true;
        return;
      }
    }
    if (peer->gone) return;
    const qint64 n = peer->socket->bytesAvailable() > 0 ? peer->socket->read(chunk, sizeof chunk) : 0;
    if (n <= 0) {
      // A closed peer whose every frame has been handled is gone now.
      if (peer->closed) PeerGone(peer);
      return;
    }
    peer->lastBytes = clock_.elapsed();
    peer->frames.Append(chunk, size_t(n));
  }
}

void TLogoNetEngine::PeerClosed(tPeer* peer) {
  if (peer->gone || peer->closed) return;
  // What it sent before its end is still handled, in order; what Qt holds of it is taken
  // now, before the socket can forget it.
  const QByteArray rest = peer->socket->readAll();
  peer->frames.Append(rest.constData(), size_t(rest.size()));
  peer->closed = true;
  ConnectionChanged();
  if (!peer->paused) PeerReadable(peer);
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
          // Its frame waited with it: the wait was no stall.
          p->lastBytes = clock_.elapsed();
          PeerReadable(p);
        }
      },
      Qt::QueuedConnection);
}

bool TLogoNetEngine::QueueFull() const {
  // A process waiting for an answer that stands behind the queued messages gets it: the
  // queue may then hold more, within a bound still.
  const bool answerAwaited = !usersWaits_.empty() || !infoWaits_.empty();
  const size_t count = answerAwaited ? kNetMaxQueued * 4 : kNetMaxQueued;
  const size_t bytes = answerAwaited ? kNetMaxQueuedBytes * 2 : kNetMaxQueuedBytes;
  return queue_.size() >= count || queuedBytes_ >= bytes;
}

void TLogoNetEngine::CutPeer(tPeer* peer, const std::string& why) { DropPeer(peer, ErrorText(why)); }

void TLogoNetEngine::DropPeer(tPeer* peer, const std::string& report) {
  if (peer->gone) return;
  Report(report);
  // Gone first: the abort tells of the end again.
  PeerGone(peer);
  peer->socket->abort();
}

void TLogoNetEngine::PeerGone(tPeer* peer) {
  if (peer->gone) return;
  peer->gone = true;
  ConnectionChanged();
  peer->frames.Clear();
  peer->hasHeld = false;
  peer->held = myMessage();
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
  if (peers_.empty() && watch_) watch_->stop();
  // A slot is free: those that waited for one are taken.
  TakeWaitingNewcomers();
}

void TLogoNetEngine::TakeWaitingNewcomers() {
  if (!acceptPaused_ || !server_) return;
  acceptPaused_ = false;
  server_->resumeAccepting();
  // Not inside a peer's read: taking them may drop peers.
  QMetaObject::invokeMethod(this, [this] { PeerArrived(); }, Qt::QueuedConnection);
}

void TLogoNetEngine::WatchPeers() {
  const int64_t now = clock_.elapsed();
  for (size_t i = 0; i < peers_.size(); ++i) {
    tPeer* p = peers_[i];
    if (p->gone || p->closed) continue;
    if (!p->named && now - p->since > bounds_.helloMs) {
      DropPeer(p, Fill(texts_.helloTimeout, p->host, p->address));
    } else if (!p->paused && p->frames.Buffered() > 0 && now - p->lastBytes > bounds_.stallMs) {
      DropPeer(p, Fill(texts_.stalled, p->host, p->address));
    }
  }
}

std::vector<std::string> TLogoNetEngine::UserNames() const {
  std::vector<std::string> names{ownNick_};
  for (const tPeer* p : peers_)
    if (p->named && !p->gone && !p->closed) names.push_back(p->nick);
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
    if (p->named && !p->gone && !p->closed && SameNickName(p->nick, name))
      return {p->host, p->address, LocalHostName(), PlainAddress(p->socket->localAddress())};
  if (SameNickName(name, ownNick_)) return {LocalHostName(), LocalAddressText()};
  return {std::string()};
}

void TLogoNetEngine::Answer(tPeer* peer, const myMessage& m) {
  if (peer->closed) return;
  if (!Write(peer->socket, EncodeMessage(m))) CutPeer(peer, texts_.eeSend);
}

bool TLogoNetEngine::FromClient(tPeer* peer, myMessage& m) {
  if (!m.wellFormed) {
    Report(Fill(texts_.receivedConfused, KindText(m.kind)));
    return true;
  }
  using tAct = tNickAnswer::tAct;
  // Only a hello or a rename names: the names taken are gathered for those alone.
  const tNickAnswer naming =
      m.kind == 'a' || m.kind == 'X'
          ? AnswerNaming(m, peer->named, peer->nick, texts_.modeWords[int(tNetMode::client)],
                         TakenNames(peer))
          : tNickAnswer();
  const char answerKind = m.kind == 'a' ? 'b' : 'y';
  switch (naming.act) {
    case tAct::welcome:
      peer->nick = naming.nick;
      peer->named = true;
      ConnectionChanged();
      peer->frames.SetMaxBody(kNetMaxBody);
      Answer(peer, myMessage(answerKind, peer->nick));
      Report(Fill(texts_.clientConnected2, peer->host, peer->address));
      // Newcomers waited for this slot's hello: with every slot named they are refused now,
      // not left in the system's queue.
      TakeWaitingNewcomers();
      return true;
    case tAct::renamed:
      peer->nick = naming.nick;
      ConnectionChanged();
      Answer(peer, myMessage(answerKind, peer->nick));
      return true;
    case tAct::refused:
      if (!peer->named) {
        DropPeer(peer, Fill(texts_.nickNameRefused, peer->host, peer->address));
        return true;
      }
      // The connection keeps its name and hears which.
      Report(Fill(texts_.nickNameRefused, peer->host, peer->address));
      Answer(peer, myMessage(answerKind, peer->nick));
      return true;
    case tAct::notNaming:
      break;
  }
  // Nothing but the hello counts before it.
  if (!peer->named) return true;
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
    // A message for the server's own object waits, whole, while its queue is full.
    if (ReachesSelf(m) && QueueFull()) return false;
    m.kind = Lower(m.kind);
    SendMessage(std::move(m));
  } else {
    // A client cannot rename, welcome or answer for the server.
    Report(Fill(texts_.receivedConfused, KindText(m.kind)));
  }
  return true;
}

bool TLogoNetEngine::ReachesSelf(const myMessage& m) const {
  return mode_ == tNetMode::server && MessageReaches(ownNick_, m.strings);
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
    if (p->gone || p->closed || !p->named || !MessageReaches(p->nick, m.strings)) continue;
    if (!Write(p->socket, frame)) CutPeer(p, texts_.eeSend);
  }
  if (MessageReaches(ownNick_, m.strings)) Queue(myMessage(m.kind, std::move(sender), std::move(m.text)));
}

void TLogoNetEngine::Reset() {
  ++serial_;
  {
    std::lock_guard<std::mutex> guard(receivedLock_);
    received_ = tNetReceived{serial_, 0, nullptr};
    sender_.clear();
    hasSender_ = false;
  }
  receivedObject_.reset();
  queue_.clear();
  queuedBytes_ = 0;
  frontDelivered_ = false;
  resetWhenDelivered_ = false;
  runAnswerTo_.clear();
  clientFrames_.Clear();
  clientHasHeld_ = false;
  clientHeld_ = myMessage();
  ownNick_.clear();
  ++clientGeneration_;
  // The connection's end answers every wait with nothing.
  EndWaits(usersWaits_, nullptr);
  EndWaits(infoWaits_, nullptr);
  drained_->Set();
  ConnectionChanged();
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
    ResumeReading();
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
    ResumeReading();
    return w;
  }
  if (IsConnected()) w->answer = InfoStrings(who);
  w->answered = true;
  w->ready->Set();
  return w;
}

tNetReceived TLogoNetEngine::Received() const {
  std::lock_guard<std::mutex> guard(receivedLock_);
  return received_;
}

bool TLogoNetEngine::Sender(std::string& sender) const {
  std::lock_guard<std::mutex> guard(receivedLock_);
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
  statusBusy_ = StartEvent(BuiltinCodes().onStatusChanged, &StatusDoneRoutine);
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

bool TLogoNetEngine::StartDelivery(uint32_t event) {
  if (!object_) return false;
  // The process that handled the last message takes this one if it still waits.
  const uint64_t waiting = std::exchange(waitingSerial_, 0);
  if (waiting && link_->Hand(event)) {
    deliverySerial_ = waiting;
    return true;
  }
  const uint64_t serial = ++deliveryCount_;
  try {
    tNetDeliveryProcess::Create(link_, serial, event,
                                tDoneCallback{&DeliveryEndRoutine, this, object_});
  } catch (...) {
    // No thread could be made: the event is over.
    return false;
  }
  deliverySerial_ = serial;
  return true;
}

void TLogoNetEngine::Queue(myMessage&& m) {
  // What reads a connection has asked first; what the object sends itself may find no room.
  if (QueueFull()) {
    Report(Fill(texts_.messageDropped, m.strings.empty() ? std::string() : m.strings[0]));
    return;
  }
  queuedBytes_ += m.text.size();
  queue_.push_back(std::move(m));
  DeliverNext();
}

uint32_t TLogoNetEngine::Prepare(myMessage& m) {
  // Its bytes leave the queue now, for the received value or nowhere.
  queuedBytes_ -= std::min(queuedBytes_, m.text.size());
  const bool withSender = !m.strings.empty();
  // Under receivedLock_: processes read the sender.
  auto setSender = [&] {
    sender_ = withSender ? m.strings[0] : std::string();
    hasSender_ = withSender;
  };
  auto keep = [&](char kind) {
    auto text = std::make_shared<const std::string>(std::move(m.text));
    std::lock_guard<std::mutex> guard(receivedLock_);
    received_ = tNetReceived{++serial_, kind, std::move(text)};
    setSender();
  };
  auto handled = [&](uint32_t event) {
    return object_ && event && object_->MayHandle(event) ? event : 0;
  };
  switch (m.kind) {
    case 'w':
    case 'l':
    case 'i':
      keep(m.kind);
      Report(texts_.receivedData);
      return handled(BuiltinCodes().onReceive);
    case 'o':
      receivedObject_ = std::make_shared<const std::string>(std::move(m.text));
      {
        std::lock_guard<std::mutex> guard(receivedLock_);
        setSender();
      }
      Report(texts_.receivedObject);
      return handled(BuiltinCodes().onReceiveObject);
    case 'r': {
      // A run request without a sender has nobody to answer.
      if (!withSender) return 0;
      runAnswerTo_ = {ownNick_, m.strings[0]};
      if (runEnabled_) {
        Report(texts_.receivedData);
        bool runs = false;
        try {
          tNetRunProcess::Create(m.text, tDoneCallback{&RunDoneRoutine, this, object_});
          runs = object_ != nullptr;
        } catch (...) {
          runs = false;
        }
        if (!runs) runAnswerTo_.clear();
        return runs ? kRunEvent : 0;
      }
      // Refused: the list reaches onReceive, the requester hears why.
      std::vector<std::string> to = std::move(runAnswerTo_);
      runAnswerTo_.clear();
      keep('l');
      SendMessage(myMessage('w', std::move(to), texts_.runRefused));
      Report(texts_.receivedData);
      return handled(BuiltinCodes().onReceive);
    }
    default:
      Report(Fill(texts_.receivedConfused, KindText(m.kind)));
      return 0;
  }
}

void TLogoNetEngine::DeliverNext() {
  // A delivery that ends at once moves on to the next message here, not by recursion.
  if (inDeliverNext_) return;
  inDeliverNext_ = true;
  while (!delivering_ && !queue_.empty()) {
    const uint32_t event = Prepare(queue_.front());
    const bool waits = event == kRunEvent || (event && StartDelivery(event));
    if (waits) {
      delivering_ = true;
      frontDelivered_ = true;
      break;
    }
    queue_.pop_front();
  }
  inDeliverNext_ = false;
  ResetIfDelivered();
  ResumeReading();
}

void TLogoNetEngine::DeliveryHandled(uint64_t serial) {
  if (serial != deliverySerial_) return;
  // The process waits for the next message now.
  deliverySerial_ = 0;
  waitingSerial_ = serial;
  DeliveryDone();
}

void TLogoNetEngine::DeliveryProcessEnded(uint64_t serial, uint32_t unrun) {
  if (serial == waitingSerial_) waitingSerial_ = 0;
  if (serial != deliverySerial_) return;
  deliverySerial_ = 0;
  if (unrun && delivering_) {
    // Handed to a process that was stopped before it ran it: it is delivered anew.
    delivering_ = false;
    frontDelivered_ = false;
    DeliverNext();
    return;
  }
  // Stopped in the middle of a handler: that message is done, the next one gets a process
  // of its own.
  DeliveryDone();
}

void TLogoNetEngine::DeliveryEndRoutine(void* target, void* sender) {
  auto* process = dynamic_cast<tNetDeliveryProcess*>(static_cast<tLogoprocess*>(sender));
  if (process)
    static_cast<TLogoNetEngine*>(target)->DeliveryProcessEnded(process->Serial(), process->Unrun());
}

bool tNetEngineLink::Hand(uint32_t event) {
  std::lock_guard<std::mutex> guard(lock_);
  if (!waiting_) return false;
  waiting_ = false;
  handed_ = event;
  wake_->SetForProcesses();
  return true;
}

void tNetEngineLink::StartWaiting() {
  std::lock_guard<std::mutex> guard(lock_);
  if (!wake_) wake_ = std::make_shared<tLogoEvent>();
  wake_->Reset();
  waiting_ = true;
  handed_ = 0;
}

uint32_t tNetEngineLink::TakeHanded(tLogoEvent& stop, int64_t ms) {
  std::shared_ptr<tLogoEvent> wake;
  {
    std::lock_guard<std::mutex> guard(lock_);
    wake = wake_;
  }
  tLogoEvent::WaitAny({wake.get(), &stop}, ms);
  std::lock_guard<std::mutex> guard(lock_);
  waiting_ = false;
  return std::exchange(handed_, 0);
}

void TLogoNetEngine::DeliveryDone() {
  if (!delivering_) return;
  delivering_ = false;
  // A reset meanwhile emptied the queue: what stands first now has not been delivered.
  if (frontDelivered_ && !queue_.empty()) queue_.pop_front();
  frontDelivered_ = false;
  DeliverNext();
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
