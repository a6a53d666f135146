// The engine behind one network object: a client of a relay server, or the relay server
// itself, on Qt Network's sockets. It keeps the status reports and the received messages in
// queues and hands them to its Logo object one at a time as events, answers remote runs when
// they are allowed, and routes messages by nickname when it is the server.
//
// Threads: the engine lives in the GUI thread. Its sockets, queues and fields are touched
// there only, but for the last received message, the send gate and a server's users, which
// processes read under their locks; Logo processes reach the rest through the GUI call queue
// with plain arguments. The GUI
// thread never makes, shares or frees a Logo value: received payloads stay bytes until a
// process asks for them (LogoNetClass.cpp), and the event processes find their handlers once
// they hold the interpreter lock.
//
// Limits (a peer can make the runtime do no more): frames of at most 16 MiB, and of 1 KiB
// before the hello; nicknames of 64 bytes; 64 clients; 1,000 queued messages or 64 MiB of them
// per object, beyond which the connection they come from is not read until there is room (TCP
// then slows the sender; the relay's own work and other connections go on); 100 pending
// status reports; 32 MiB waiting to be written to one connection; a hello within a few seconds
// and no frame stalled for long (tNetBounds). A peer that breaks the framing or exceeds a limit
// is cut off, and the other connections go on. What a peer sent before it closed its side is
// handled in full, in order.
#pragma once
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QObject>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "net/base/LogoNetMessage.h"

class QTcpServer;
class QTcpSocket;
class QTimer;
class tLogoEvent;
class tmultiobject;

enum class tNetMode : uint8_t { none = 0, client = 1, server = 2 };

inline constexpr int32_t kNetDefaultPort = 51;
inline constexpr size_t kNetMaxClients = 64;
inline constexpr size_t kNetMaxQueued = 1000;
inline constexpr size_t kNetMaxQueuedBytes = size_t(64) << 20;
inline constexpr size_t kNetMaxStatus = 100;
inline constexpr int64_t kNetMaxUnwritten = int64_t(32) << 20;
// The largest text a send hands on without waiting for the GUI thread.
inline constexpr int64_t kNetMaxPostedSend = int64_t(64) << 10;

// How long a server waits for a connection's hello, and for the next bytes of a frame that has
// begun, before it closes the connection: the settings LOGO_NET_HELLO_SECONDS and
// LOGO_NET_STALL_SECONDS (whole seconds, 1 to 3600), read when the engine is made.
struct tNetBounds {
  int64_t helloMs = 5000;
  int64_t stallMs = 20000;
  static tNetBounds FromEnvironment();
};

// The dictionary texts the engine shows, read on a Logo process when the object is made.
struct tLogoNetTexts {
  std::string modeWords[3];  // param.no, param.client, param.server
  // text.clientconnected ... text.eeaccept, text.messagedropped, text.statusdropped,
  // text.nicknamerefused, text.hellotimeout, text.stalled
  std::string clientConnected, clientConnected2, clientDisconnected, trialConnection,
      disconnected, receivedData, receivedObject, receivedConfused, errorConnecting, eeGeneral,
      eeSend, eeReceive, eeConnect, eeDisconnect, eeAccept, messageDropped, statusDropped,
      nickNameRefused, helloTimeout, stalled;
  // The word a refused remote run answers.
  std::string runRefused;
};

// What a process reads of the last received message: bytes and their serial, which changes
// with every delivery and every reset.
struct tNetReceived {
  uint64_t serial = 0;
  char kind = 0;  // 'w', 'l', 'i' (a refused run is 'l'); 0: none
  std::shared_ptr<const std::string> text;
};

// One waiting users or info request: set when its answer came or the connection ended.
struct tNetAnswerWait {
  std::shared_ptr<tLogoEvent> ready;
  std::vector<std::string> answer;
  bool answered = false;
};

// What a delivery process holds of its engine: cleared (in the GUI thread) when the engine
// goes, so a process that outlives it asks nobody. After a handler the process waits a
// little, without the interpreter lock, for the engine to hand it the next message here:
// messages that follow each other closely then need no thread each.
struct tNetEngineLink {
  class TLogoNetEngine* engine = nullptr;
  // The engine's side (GUI thread): the waiting process takes the event; false when none
  // waits any more.
  bool Hand(uint32_t event);
  // The process's side: from now on it takes what is handed.
  void StartWaiting();
  // Waits for the event handed, the stop, or the time; the event (0: none) and no longer
  // waiting.
  uint32_t TakeHanded(tLogoEvent& stop, int64_t ms);

 private:
  std::mutex lock_;
  bool waiting_ = false;
  uint32_t handed_ = 0;
  std::shared_ptr<tLogoEvent> wake_;
};

class TLogoNetEngine : public QObject {
 public:
  // In the GUI thread. The object is the Logo net object (not counted); ForgetObject ends its
  // use before the object goes.
  TLogoNetEngine(tmultiobject* object, tLogoNetTexts texts);
  ~TLogoNetEngine() override;

  // The Logo object ends: the connections close, no process starts for it from now on.
  void ForgetObject();

  // --- properties ---
  tNetMode Mode() const { return mode_; }
  // A new mode disconnects first; the same mode changes nothing. Choosing does not connect.
  void SetMode(tNetMode mode);
  int32_t Port() const;
  // An equal port changes nothing; a live server or client connection starts again on it.
  void SetPort(int32_t port);
  const std::string& Host() const { return host_; }
  void SetHost(const std::string& host) { host_ = host; }
  // Connected: the server makes it unique and takes it, a client asks the server. A name of
  // more than kNetMaxNickName bytes raises erMinMax (its length) and changes nothing.
  void SetNickName(const std::string& name);
  // The own nickname, else the requested one, else the mode's word.
  std::string NickNameText() const;
  bool RunEnabled() const { return runEnabled_; }
  void SetRunEnabled(bool on) { runEnabled_ = on; }

  // --- connections ---
  // erServerMissing (74), erServerStart (72), erServerSetting (73), erServerConnect (75).
  void Connect();
  void Disconnect();
  bool IsConnected() const;
  // Sends data to the addressees (none: everybody); erNoConnection (196) when not connected.
  // Busy while the connection still has too much to write: the caller waits for Drained and
  // tries again. Too big: the frame would pass what every receiver accepts.
  enum class tSent : uint8_t { sent, busy, tooBig };
  tSent Send(char kind, const std::vector<std::string>& addressees, const std::string& text);
  // From a process's thread: a small send that can be neither refused nor held back is handed
  // to the GUI thread without waiting for it (false: send it through Send). The calls of one
  // process reach the GUI thread in their order, so nothing it does later overtakes it.
  bool PostSend(char kind, const std::vector<std::string>& addressees, const std::string& text);
  // Set while the own connection can take more (see Send); never reset by a waiter.
  const std::shared_ptr<tLogoEvent>& Drained() const { return drained_; }

  // --- answers that a process may have to wait for ---
  // Not connected: the empty answer at once. A server answers at once; a client asks and the
  // wait's event is set when the answer comes or the connection ends.
  std::shared_ptr<tNetAnswerWait> RequestUsers();
  // From any thread: a server's users, as RequestUsers answers them (false: not a server, or
  // not listening).
  bool ServerUsers(std::vector<std::string>& names) const;
  std::shared_ptr<tNetAnswerWait> RequestInfo(const std::string& name);

  // --- what the Logo object reads ---
  const std::string& Status() const { return status_; }
  // These two may be asked from any thread: a handler reads what it was started for without
  // a round through the GUI thread.
  tNetReceived Received() const;
  // The sender of the last message; false when there is none.
  bool Sender(std::string& sender) const;
  std::shared_ptr<const std::string> ReceivedObject() const { return receivedObject_; }

  // The number of running engines (tests).
  static int LiveCount();

  // The program ends: the connections close as a disconnect closes them, within the
  // deadline; nothing is delivered or started from now on.
  void EndConnections(const QDeadlineTimer& deadline);

  // A delivery process has handled its message (posted once its handler has ended): the
  // engine moves on, and hands the process the next message's event while it waits for one.
  void DeliveryHandled(uint64_t serial);
  // A delivery process ended (its done callback); unrun: the event it was handed and did not
  // run, stopped before it could.
  void DeliveryProcessEnded(uint64_t serial, uint32_t unrun);

 private:
  struct tPeer;
  // --- client side ---
  void ClientConnected();
  void ClientReadable();
  void ClientClosed();
  void ClientError(int error);
  // False when the message waits for room in the queue.
  bool FromServer(myMessage& m);
  void ClientReadDone();
  void ResetIfDelivered();
  void CloseClient();
  // --- server side ---
  bool AcquireServer();
  void StopServer(const QDeadlineTimer& deadline);
  void PeerArrived();
  void PeerReadable(tPeer* peer);
  void PeerClosed(tPeer* peer);
  void PeerGone(tPeer* peer);
  void CutPeer(tPeer* peer, const std::string& why);
  // Closed by the server for what the report says (no error text of its own).
  void DropPeer(tPeer* peer, const std::string& report);
  void ReapPeers();
  // Accepting again after a pause for slots that waited for hellos; the waiting are taken.
  void TakeWaitingNewcomers();
  void WatchPeers();
  // False when the message waits for room in the queue.
  bool FromClient(tPeer* peer, myMessage& m);
  void Answer(tPeer* peer, const myMessage& m);
  std::vector<std::string> UserNames() const;
  std::vector<std::string> TakenNames(const tPeer* except) const;
  std::vector<std::string> InfoStrings(const std::string& name) const;
  // --- both ---
  void SendMessage(myMessage m);
  bool Write(QTcpSocket* socket, const std::string& frame);
  void Reset();
  // The waits end, with the answer when one is given.
  static void EndWaits(std::vector<std::shared_ptr<tNetAnswerWait>>& waits,
                       const std::vector<std::string>* answer);
  void Report(const std::string& text);
  void StatusDone();
  void StartStatusEvent();
  void Queue(myMessage&& m);
  bool QueueFull() const;
  // The message goes to this object's own queue.
  bool ReachesSelf(const myMessage& m) const;
  // Reading stopped while the queue was full goes on once there is room again.
  void ResumeReading();
  // Hands out the queued messages in order until one needs a handler (given to the waiting
  // delivery process, else to one started for it) or a run.
  void DeliverNext();
  // What the first queued message needs: 0 none (it is done), an event code, or kRunEvent.
  uint32_t Prepare(myMessage& m);
  void DeliveryDone();
  void RunDone(const std::string& answer);
  bool StartEvent(uint32_t event, void (*done)(void*, void*));
  bool StartDelivery(uint32_t event);
  std::string ErrorText(const std::string& kind) const;

  static void StatusDoneRoutine(void* target, void* sender);
  static void RunDoneRoutine(void* target, void* sender);
  static void DeliveryEndRoutine(void* target, void* sender);

  tmultiobject* object_;
  tLogoNetTexts texts_;
  tNetBounds bounds_;
  QElapsedTimer clock_;
  std::shared_ptr<tNetEngineLink> link_;
  tNetMode mode_ = tNetMode::none;
  int32_t port_ = kNetDefaultPort;
  std::string host_;
  std::string ownNick_;
  std::string requestedNick_;
  bool runEnabled_ = false;

  QTcpSocket* client_ = nullptr;
  tNetFrameCutter clientFrames_;
  uint64_t clientGeneration_ = 0;  // moves on whenever the client connection is reset
  std::shared_ptr<tLogoEvent> drained_;
  bool clientPaused_ = false;  // the queue was full: the socket waits
  bool clientHasHeld_ = false;  // clientHeld_ waits for room
  myMessage clientHeld_;
  bool clientClosing_ = false;  // the server closed: what it sent before is still read
  bool resetWhenDelivered_ = false;  // the connection's end resets once the queue is empty
  bool resumePending_ = false;

  bool holdsServer_ = false;
  QTcpServer* server_ = nullptr;
  std::vector<tPeer*> peers_;
  bool reapPending_ = false;
  bool acceptPaused_ = false;  // full with connections yet to say hello: newcomers wait
  QTimer* watch_ = nullptr;

  // Status reports: the current one, those waiting while its handler runs.
  std::string status_;
  std::deque<std::string> pendingStatus_;
  bool statusBusy_ = false;
  bool statusDropped_ = false;

  // Received messages, the first one being delivered.
  std::deque<myMessage> queue_;
  size_t queuedBytes_ = 0;
  bool delivering_ = false;
  bool frontDelivered_ = false;  // the first queued message is being delivered
  bool inDeliverNext_ = false;
  // The running delivery process's serial (0: none); it runs one handler after another.
  uint64_t deliverySerial_ = 0;
  // The delivery process that has handled its message and waits for the next (0: none).
  uint64_t waitingSerial_ = 0;
  uint64_t deliveryCount_ = 0;
  // What a process's PostSend may know of the connection: kept in the GUI thread.
  struct tSendGate {
    std::mutex lock;
    bool connected = false;
    std::string nick;
    int64_t unwritten = 0;  // what the own connection still has to write
    int64_t posted = 0;     // the bytes of posted sends not yet written
    // A server's users, which it answers itself.
    bool serving = false;
    std::vector<std::string> users;
  };
  mutable tSendGate gate_;
  // After anything that may change the connections, their names or the own nickname.
  void ConnectionChanged();
  // After the own connection wrote or was given more.
  void RefreshSendGate();
  void SendPosted(char kind, const std::vector<std::string>& addressees, const std::string& text);
  // Builds the message with the own nickname first, sends and flushes it.
  void Transmit(char kind, const std::vector<std::string>& addressees, const std::string& text);

  uint64_t serial_ = 0;
  // The last received message: written in the GUI thread, read by processes too.
  mutable std::mutex receivedLock_;
  tNetReceived received_;
  std::string sender_;
  bool hasSender_ = false;
  std::shared_ptr<const std::string> receivedObject_;
  // The addressees of a remote run's answer (own nickname, requester); empty: none pending.
  std::vector<std::string> runAnswerTo_;

  std::vector<std::shared_ptr<tNetAnswerWait>> usersWaits_;
  std::vector<std::shared_ptr<tNetAnswerWait>> infoWaits_;
};

// The engines alive in the program, touched in the GUI thread: its end closes all their
// connections, so what was sent last reaches the peers and nobody is reset. The network layer
// owns the list (LiveNetEngines, LogoNetLayer.cpp).
class tNetEngineList {
 public:
  void Add(TLogoNetEngine* engine) { engines_.push_back(engine); }
  void Remove(TLogoNetEngine* engine);
  // Bounded at one second for all of them.
  void EndConnections();

 private:
  std::vector<TLogoNetEngine*> engines_;
};
tNetEngineList& LiveNetEngines();
