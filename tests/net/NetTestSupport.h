// The fixture of the network tests: the real world with the class "Net", the test thread as
// the GUI thread (Qt's event loop runs the sockets while the test waits), and Logo text run in
// real processes. Servers listen on a port the system chooses (port 0), so runs never collide.
// Raw peers are QTcpSockets the test drives byte by byte.
#pragma once
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "core/errors/Errors.h"
#include "core/processes/Processes.h"
#include "core/services/ImageServices.h"
#include "core/values/LogoWord.h"
#include "net/LogoNetClass.h"
#include "net/LogoNetEngine.h"
#include "net/base/LogoNetMessage.h"
#include "platform/QtGuiCalls.h"
#include "tests/core/ProcessTestSupport.h"
#include "tests/platform/QtTestApp.h"
#include "tests/world/MainWorldTestSupport.h"
#include "turtles/LogoImageServices.h"
#include "world/prims/MainObj.h"
#include "world/project/Startup.h"

namespace nettest {

// What event handlers and remote runs print and report (the default commander).
class tRecordingDefault : public tdefaultcommander {
 public:
  void ShowError(const std::exception& e) override {
    std::lock_guard<std::mutex> guard(lock);
    auto* logo = dynamic_cast<const eLogoException*>(&e);
    errors.push_back(logo ? int(logo->code) : -1);
  }
  void PrintText(const std::string& text) override {
    std::lock_guard<std::mutex> guard(lock);
    printed += text;
  }
  std::vector<int> Errors() {
    std::lock_guard<std::mutex> guard(lock);
    return errors;
  }
  std::mutex lock;
  std::vector<int> errors;
  std::string printed;
};

// A generous bound on every wait: a test that needs it has failed.
constexpr int kWaitMs = 30000;

// Qt's events and the GUI calls run until ready() or the bound.
inline bool WaitFor(const std::function<bool()>& ready) {
  QElapsedTimer clock;
  clock.start();
  bool done = false;
  // Asked again after it answered true: the answer stays.
  TQtGuiCalls::WaitUntil([&] {
    if (!done) done = ready();
    return done || clock.elapsed() > kWaitMs;
  });
  return done;
}

// The next frame a socket reads, cut by the given cutter.
inline bool ReceiveFrame(QTcpSocket& socket, tNetFrameCutter& frames, myMessage& m) {
  std::string body;
  const bool got = WaitFor([&] {
    const QByteArray bytes = socket.readAll();
    frames.Append(bytes.constData(), size_t(bytes.size()));
    return frames.Next(body) == tNetFrameCutter::tResult::frame;
  });
  if (got) m = DecodeMessage(body);
  return got;
}

// A peer that speaks the protocol by hand.
class tRawPeer {
 public:
  explicit tRawPeer(int port) {
    socket.connectToHost("127.0.0.1", quint16(port));
    EXPECT_TRUE(WaitFor([&] { return socket.state() == QAbstractSocket::ConnectedState; }));
  }
  void Write(const std::string& bytes) {
    socket.write(bytes.data(), qint64(bytes.size()));
    socket.flush();
  }
  void Send(const myMessage& m) { Write(EncodeMessage(m)); }
  // The next frame from the server.
  bool Receive(myMessage& m) { return ReceiveFrame(socket, frames, m); }
  bool WaitClosed() {
    return WaitFor([&] { return socket.state() == QAbstractSocket::UnconnectedState; });
  }
  QTcpSocket socket;
  tNetFrameCutter frames;
};

}  // namespace nettest

class NetTest : public ::testing::Test, protected proctest::tLogoTextRuns {
 protected:
  static void SetUpTestSuite() { worldtest::PrepareMainWorldSuite(); }

  void SetUp() override {
    calls_ = new TQtGuiCalls(TestApplication());
    InitProcesses();
    gWorldServices.Install(&WorldModel());
    gImageServices.Install(&LogoImageServices());
    before_ = gDefaultCommander.Install(&handlers_);
    InitThreadState(nullptr, nullptr, nullptr, nullptr);
    tInterpreterLockGuard lock;
    world_ = CreateMainObject();
    CurrentThreadState().currentObject = world_;
    Registration().startupRegistering = true;
    RegisterNetClass();
    Registration().startupRegistering = false;
  }

  void TearDown() override {
    AllThreads().StopAll(true);
    nettest::WaitFor([] { return AllThreads().Count() == 0; });
    ReapEndedProcesses();
    {
      tInterpreterLockGuard lock;
      DestroyMainObject();
      ClearPendingProperties();
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(TLogoNetEngine::LiveCount(), 0);
    DoneThreadState();
    gDefaultCommander.Install(before_);
    gImageServices.Install(nullptr);
    gWorldServices.Install(nullptr);
    delete calls_;
    calls_ = nullptr;
  }

  // Not testing::Test's own Run.
  using proctest::tLogoTextRuns::Run;
  tlogoobject* TextWorld() override { return world_; }
  // The bound ends a process that runs on.
  void WaitForEnd(tLogoprocess& process) override {
    if (!nettest::WaitFor([&] { return process.endedEvent.IsSet(); })) {
      ADD_FAILURE() << "still running";
      process.Stop();
      nettest::WaitFor([&] { return process.endedEvent.IsSet(); });
    }
  }
  // What a Logo expression shows, without the line end.
  std::string Show(const std::string& expression) { return Printed("show " + expression); }
  // Waits in Logo (waituntil) for the condition.
  void Until(const std::string& condition) { Ok("waituntil [" + condition + "]"); }

  // A server "s" on a free port; answers the port.
  int Server(const std::string& more = std::string()) {
    Ok("new \"net [name s style server port 0 " + more + "]");
    Ok("ask \"s [connect]");
    return std::stoi(Show("ask \"s [port]"));
  }
  // A client connected to the port under the nickname it asked for.
  void Client(const std::string& name, int port, const std::string& nick,
              const std::string& more = std::string()) {
    Ok("new \"net [name " + name + " style client server 127.0.0.1 port " + std::to_string(port) +
       " nickName " + nick + " " + more + "]");
    Ok("ask \"" + name + " [connect]");
    Until("ask \"" + name + " [connected?]");
  }
  std::string Of(const std::string& who, const std::string& expression) {
    return Show("ask \"" + who + " [" + expression + "]");
  }

  nettest::tRecordingDefault handlers_;
  tdefaultcommander* before_ = nullptr;
  TQtGuiCalls* calls_ = nullptr;
  tMainLogoObject* world_ = nullptr;
};
