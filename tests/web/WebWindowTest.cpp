// The class "Web" in the real window layer: a page of the main window holds a web window whose
// browser (Qt WebEngine) loads pages from a loopback HTTP server of the test. run-web-tests.sh
// runs it on a virtual X server with an empty HOME that must stay empty.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QWebEngineDownloadRequest>
#include <QWebEngineProfile>
#include <QWebEngineView>
#include <QWidget>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/processes/Processes.h"
#include "core/support/GuiCall.h"
#include "net/wwwWindow.h"
#include "net/wwwWindowClass.h"
#include "platform/QtGuiCalls.h"
#include "screens/LogoPane.h"
#include "screens/Lwindows.h"
#include "screens/LwindowsServices.h"
#include "screens/logowinkeys.h"
#include "tests/core/ProcessTestSupport.h"
#include "tests/screens/MainWindowHolder.h"
#include "tests/world/MainWorldTestSupport.h"
#include "world/project/Startup.h"

namespace {

QApplication* WebTestApp() {
  if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance())) return app;
  // As the program does, before the application exists.
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  QCoreApplication::setAttribute(Qt::AA_DisableShaderDiskCache);
  static int argc = 1;
  static char name[] = "web_tests";
  static char* argv[] = {name, nullptr};
  return new QApplication(argc, argv);
}

// Page A: red, with a link that asks for a window of its own, a download and a link to B, each
// a blue block where a click finds it.
const char kPageA[] =
    "<html><head><title>A</title><style>body{margin:0;background:#ff0000}"
    "a{position:absolute;display:block;top:10px;width:80px;height:40px;background:#0000ff}"
    "#blank{left:10px}#download{left:110px}#next{left:210px}"
    "h1{position:absolute;left:10px;top:60px;margin:0;color:#ffffff}</style></head><body><h1>A</h1>"
    "<a id=blank href=\"/blank-target.html\" target=\"_blank\">new</a>"
    "<a id=download href=\"/file.bin\">file</a><a id=next href=\"/b.html\">b</a></body></html>";
const char kPageB[] =
    "<html><head><title>B</title></head><body style=\"background:#00ff00\">B</body></html>";

// Serves the test's pages on the loopback and keeps every path asked for.
class tHttpServer : public QObject {
 public:
  tHttpServer() {
    server_.listen(QHostAddress::LocalHost, 0);
    connect(&server_, &QTcpServer::newConnection, this, [this] {
      while (QTcpSocket* s = server_.nextPendingConnection()) {
        connect(s, &QTcpSocket::readyRead, this, [this, s] { Serve(s); });
        connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
      }
    });
  }
  std::string Url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(server_.serverPort()) + path;
  }
  // The same address without its scheme, as a project may write it.
  std::string Bare(const std::string& path) const { return Url(path).substr(7); }
  bool Asked(const std::string& path) const {
    for (const std::string& p : paths_)
      if (p == path) return true;
    return false;
  }

 private:
  void Serve(QTcpSocket* s) {
    QByteArray& request = pending_[s];
    request += s->readAll();
    if (!request.contains("\r\n\r\n")) return;
    const QList<QByteArray> words = request.left(request.indexOf("\r\n")).split(' ');
    const std::string path = words.size() > 1 ? words[1].toStdString() : std::string();
    pending_.remove(s);
    paths_.push_back(path);
    QByteArray head = "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\n", body;
    if (path == "/a.html") {
      body = kPageA;
    } else if (path == "/b.html") {
      body = kPageB;
    } else if (path == "/file.bin") {
      head = "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\n"
             "Content-Disposition: attachment; filename=\"file.bin\"\r\n";
      body = QByteArray(4096, 'x');
    } else if (path == "/to-file") {
      head = "HTTP/1.1 302 Found\r\nLocation: file:///etc/hostname\r\n";
    } else {
      head = "HTTP/1.1 404 Not Found\r\nContent-Type: text/html\r\n";
    }
    s->write(head + "Connection: close\r\nContent-Length: " + QByteArray::number(body.size()) +
             "\r\n\r\n" + body);
    s->disconnectFromHost();
  }

  QTcpServer server_;
  QHash<QTcpSocket*, QByteArray> pending_;
  std::vector<std::string> paths_;
};

// What the handlers note, without the interpreter lock.
std::mutex gNotesLock;
std::vector<std::string> gNotes;

void NotePrim(tLogoStack& stack, int32_t count) {
  evaltest::tInputs in(stack, count);
  const std::string text = in[0] ? in[0]->DisplayText(false) : std::string();
  stack.Push(nullptr);
  std::lock_guard<std::mutex> guard(gNotesLock);
  gNotes.push_back(text);
}

size_t CountNotes(const std::string& note) {
  std::lock_guard<std::mutex> guard(gNotesLock);
  size_t n = 0;
  for (const std::string& s : gNotes) n += s == note;
  return n;
}

class WebWindowTest : public MainWorldTest {
 protected:
  static void SetUpTestSuite() {
    MainWorldTest::SetUpTestSuite();
    WebTestApp();
    server_ = new tHttpServer;
  }
  void BeforeWorld() override {
    calls_ = new TQtGuiCalls(WebTestApp());
    InitProcesses();
    gInterpreterLock.Enter();
    before_ = InstallWindowServices(&LogoWindowServices());
    keyboardBefore_ = gKeyboardServices.Install(&MainFormKeyboard());
    formsBefore_ = WebFormsSlot().Install(forms_.get());
    std::lock_guard<std::mutex> guard(gNotesLock);
    gNotes.clear();
  }
  void SetUp() override {
    MainWorldTest::SetUp();
    proctest::AddPrim(world_->table, "note", 1, &NotePrim);
    RegisterPaneClasses();
    RegisterWindowClasses();
    RegisterWebClass();
    main_ = MakeHeldMainWindow(holder_);
    ASSERT_NE(main_, nullptr);
    InWindow("newpage");
  }
  void TearDown() override {
    WaitFor([] { return AllThreads().Count() == 0; });
    ReapEndedProcesses();
    MainWorldTest::TearDown();
    StartupState().mainWindowObject = nullptr;
    gKeyboardServices.Install(keyboardBefore_);
    WebFormsSlot().Install(formsBefore_);
    InstallWindowServices(before_);
    gInterpreterLock.LeaveAll();
    delete holder_;
    // The forms go with their deferred deletes, before the next test's.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    delete calls_;
  }

  // Serves Qt's events and the processes, the lock given away, until ready() or 20 s.
  static bool WaitFor(const std::function<bool()>& ready) {
    const int32_t levels = gInterpreterLock.LeaveAll();
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    bool done = false;
    TQtGuiCalls::WaitUntil([&] {
      done = ready();
      return done || std::chrono::steady_clock::now() >= until;
    });
    gInterpreterLock.EnterLevels(levels);
    return done;
  }
  void InWindow(const std::string& text) { Ok("ask \"" + main_->name + " [" + text + "]"); }
  std::string InWindowEval(const std::string& text) {
    return Eval("ask \"" + main_->name + " [" + text + "]");
  }
  std::string InWeb(const std::string& text) { return InWindowEval("ask \"w1 [" + text + "]"); }
  void WebDo(const std::string& text) { InWindow("ask \"w1 [" + text + "]"); }
  int RunInWindow(const std::string& text) {
    return Run("ask \"" + main_->name + " [" + text + "]");
  }
  // A web window w1 on the page, its events noted.
  void MakeWeb(const std::string& options = "") {
    InWindow("new \"web [name w1 " + options + "]");
    InWindow("ask \"w1 [setevent \"onBegin [note \"begin] setevent \"onComplete [note \"complete]]");
  }
  Twww_Window* Form() {
    tmultiobject* w1 = main_->currentPage->LookupChild(InternName("w1"));
    auto* params = w1 ? dynamic_cast<TWWWParams*>(w1->GetVarOrNil(WebVarCode())) : nullptr;
    return params ? dynamic_cast<Twww_Window*>(params->Form()) : nullptr;
  }
  // Goes to the address and waits for the download's end.
  void Visit(const std::string& address) {
    const size_t before = CountNotes("complete");
    WebDo("setaddress \"|" + address + "|");
    ASSERT_TRUE(WaitFor([&] { return CountNotes("complete") > before; })) << address;
  }
  // Waits until the browser shows page A (red beside the blue links); its picture.
  QImage WaitForPageA() {
    QImage shot;
    EXPECT_TRUE(WaitFor([&] {
      shot = Form()->grab().toImage();
      return shot.pixel(250, 150) == qRgb(255, 0, 0) && shot.pixel(50, 30) == qRgb(0, 0, 255);
    }));
    return shot;
  }
  // A left click in the browser at a point of its page.
  void ClickPage(QPoint at) {
    QWidget* target = Form()->Browser()->focusProxy();
    ASSERT_NE(target, nullptr);
    QTest::mouseClick(target, Qt::LeftButton, Qt::NoModifier, at);
  }

  static tHttpServer* server_;
  TQtGuiCalls* calls_ = nullptr;
  tWindowServices* before_ = nullptr;
  tKeyboardServices* keyboardBefore_ = nullptr;
  // The forms on the browser engine, as the program installs them.
  std::unique_ptr<tWebForms> forms_{NewBrowserWebForms()};
  tWebForms* formsBefore_ = nullptr;
  tHolder* holder_ = nullptr;
  tSplitwindow* main_ = nullptr;
};

tHttpServer* WebWindowTest::server_ = nullptr;

TEST_F(WebWindowTest, APageLoadsWithItsEventsTitleAndAddress) {
  MakeWeb("size [300 200]");
  // Without a scheme the address is http.
  Visit(server_->Bare("/a.html"));
  EXPECT_EQ(CountNotes("begin"), 1u);
  EXPECT_EQ(InWeb("title"), "A");
  EXPECT_EQ(InWeb("address"), server_->Url("/a.html"));
  const QImage shot = WaitForPageA();
  if (const char* dir = std::getenv("WEB_TEST_SHOTS"))
    shot.save(QString::fromLocal8Bit(dir) + "/web-window-a.png", "PNG");
}

TEST_F(WebWindowTest, BackAndForwardMoveThroughTheHistory) {
  MakeWeb();
  Visit(server_->Url("/a.html"));
  Visit(server_->Url("/b.html"));
  EXPECT_EQ(InWeb("title"), "B");
  WebDo("back_web");
  EXPECT_TRUE(WaitFor([&] { return Form()->Location().toStdString() == server_->Url("/a.html"); }));
  EXPECT_TRUE(WaitFor([&] { return Form()->Title() == "A"; }));
  WebDo("forward_web");
  EXPECT_TRUE(WaitFor([&] { return Form()->Location().toStdString() == server_->Url("/b.html"); }));
  EXPECT_EQ(InWeb("address"), server_->Url("/b.html"));
  // Home is the first address the project gave.
  WebDo("home_web");
  EXPECT_TRUE(WaitFor([&] { return Form()->Location().toStdString() == server_->Url("/a.html"); }));
}

TEST_F(WebWindowTest, NewWindowsAndDownloadsChangeNothing) {
  MakeWeb();
  Visit(server_->Url("/a.html"));
  WaitForPageA();
  const auto windows = QApplication::topLevelWidgets().size();
  // The link that asks for a window of its own opens none.
  ClickPage({50, 30});
  // The download is asked for and cancelled; nothing is written.
  bool cancelled = false, asked = false;
  auto connection = QObject::connect(
      WebProfile(), &QWebEngineProfile::downloadRequested, [&](QWebEngineDownloadRequest* d) {
        asked = true;
        cancelled = d->state() == QWebEngineDownloadRequest::DownloadCancelled;
      });
  ClickPage({150, 30});
  EXPECT_TRUE(WaitFor([&] { return asked; }));
  QObject::disconnect(connection);
  EXPECT_TRUE(cancelled);
  // A later load comes after both clicks; the page asked for a window was never fetched.
  Visit(server_->Url("/b.html"));
  EXPECT_FALSE(server_->Asked("/blank-target.html"));
  EXPECT_EQ(QApplication::topLevelWidgets().size(), windows);
  EXPECT_EQ(InWeb("address"), server_->Url("/b.html"));
}

TEST_F(WebWindowTest, OnlyWebAddressesAreVisited) {
  const char* const refusedAddresses[] = {
      "file:///etc/hostname", "javascript:document.title='x'", "data:text/html,<b>x</b>",
      "ftp://127.0.0.1/x",    "mailto:someone@example.org",    "http://"};
  // Refused where it is set, as browseDocument refuses it: the program hears of it.
  MakeWeb();
  for (const char* refused : refusedAddresses)
    EXPECT_EQ(RunInWindow(std::string("ask \"w1 [setaddress \"|") + refused + "|]"), int(erOpenDoc))
        << refused;
  Visit(server_->Url("/a.html"));
  for (const char* refused : refusedAddresses) {
    EXPECT_EQ(RunInWindow(std::string("ask \"w1 [setaddress \"|") + refused + "|]"), int(erOpenDoc))
        << refused;
    EXPECT_EQ(InWeb("address"), server_->Url("/a.html")) << refused;
    EXPECT_EQ(InWeb("title"), "A") << refused;
  }
  // A redirect to a file goes nowhere either.
  const size_t begins = CountNotes("begin");
  WebDo("setaddress \"|" + server_->Url("/to-file") + "|");
  ASSERT_TRUE(WaitFor([&] { return server_->Asked("/to-file") && CountNotes("begin") > begins; }));
  // Its end comes later; counted by the next visit, it would end that visit's wait too soon.
  ASSERT_TRUE(WaitFor([&] { return CountNotes("complete") >= CountNotes("begin"); }));
  Visit(server_->Url("/b.html"));
  EXPECT_EQ(InWeb("address"), server_->Url("/b.html"));
  // The empty page is allowed.
  Visit("about:blank");
  EXPECT_EQ(InWeb("address"), "about:blank");
  EXPECT_EQ(CountNotes("begin"), CountNotes("complete"));
}

TEST_F(WebWindowTest, SizeFrameAndTitleBar) {
  MakeWeb();
  EXPECT_EQ(InWeb("size"), "514 370");
  EXPECT_EQ(InWeb("(list style_web showTitleBar maximized_web)"), "0 false false");
  EXPECT_EQ(Form()->BrowserRect(), QRect(0, 0, 514, 370));
  WebDo("setstyle_web 2 setshowTitleBar \"true");
  EXPECT_EQ(InWeb("(list style_web showTitleBar)"), "2 true");
  const QRect inside = Form()->BrowserRect();
  EXPECT_EQ(inside.left(), 4);
  EXPECT_GT(inside.top(), 4);
  EXPECT_EQ(inside.width(), 514 - 8);
  // A title bar stays when the frame goes; the caption is its text.
  WebDo("setstyle_web 0");
  EXPECT_EQ(InWeb("showTitleBar"), "true");
  WebDo("setcaption_web [Our pages]");
  EXPECT_EQ(InWeb("caption_web"), "Our pages");
  EXPECT_EQ(Form()->windowTitle(), "Our pages");
  // Maximised, the window fills its page; restored, it is where it was.
  const QRect normal = Form()->geometry();
  WebDo("maximize_web");
  EXPECT_EQ(InWeb("maximized_web"), "true");
  EXPECT_EQ(Form()->geometry(), Form()->parentWidget()->rect());
  WebDo("restore_web");
  EXPECT_EQ(InWeb("maximized_web"), "false");
  EXPECT_EQ(Form()->geometry(), normal);
  WebDo("setmaximized_web \"true");
  EXPECT_TRUE(Form()->Maximized());

  InWindow("new \"web [name w2 size [300 200] showTitleBar true style_web 1]");
  EXPECT_EQ(InWindowEval("ask \"w2 [size]"), "300 200");
  EXPECT_EQ(InWindowEval("ask \"w2 [(list style_web showTitleBar)]"), "1 true");
}

TEST_F(WebWindowTest, TheClassRefusesWhatIsNoWebWindowAndStylesOutOfRange) {
  MakeWeb();
  EXPECT_EQ(Run("ask \"web [title]"), int(erInitWeb));
  EXPECT_EQ(Run("ask \"web [setaddress \"x.org]"), int(erInitWeb));
  EXPECT_EQ(RunInWindow("ask \"w1 [setstyle_web 3]"), int(erMinMax));
  EXPECT_EQ(InWeb("style_web"), "0");
  EXPECT_EQ(RunInWindow("new \"web [name w3 size [300]]"), int(erExpectList2));
}

TEST_F(WebWindowTest, WithoutABrowserEngineNoWebObjectIsMade) {
  // No maker of forms, as when logo-run finds no web module: the class's error, no object.
  WebFormsSlot().Install(nullptr);
  EXPECT_EQ(RunInWindow("new \"web [name w2]"), int(erInitWeb));
  EXPECT_EQ(RunInWindow("ask \"w2 [title]"), int(erNoObject));
  // With one again the class makes its forms.
  WebFormsSlot().Install(forms_.get());
  MakeWeb();
  ASSERT_NE(Form(), nullptr);
  EXPECT_EQ(InWindowEval("ask \"w1 [size]"), "514 370");
}

}  // namespace
