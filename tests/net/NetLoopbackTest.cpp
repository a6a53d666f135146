// Servers and clients in one process over real loopback sockets: nicknames, routing, the one
// at a time delivery, remote runs, objects and images, the errors, hostile raw peers, and peers
// or servers that go away.
#include <QImage>

#include "core/names/NameCodes.h"
#include "core/tables/NameTables.h"
#include "tests/net/NetTestSupport.h"
#include "turtles/LogoImage.h"
#include "turtles/LogoPicture.h"

using nettest::tRawPeer;
using nettest::WaitFor;

TEST_F(NetTest, ANewObjectIsInModeNo) {
  Ok("new \"net [name n]");
  EXPECT_EQ(Of("n", "style"), "no");
  EXPECT_EQ(Of("n", "port"), "51");
  EXPECT_EQ(Of("n", "runEnabled"), "false");
  EXPECT_EQ(Of("n", "nickName"), "no");
  EXPECT_EQ(Of("n", "connected?"), "false");
  // Without a connection users answers at once, and nothing has been received.
  EXPECT_EQ(Of("n", "users"), "[]");
  EXPECT_EQ(Of("n", "message"), "[]");
  EXPECT_EQ(Of("n", "sender"), "[]");
  EXPECT_EQ(Of("n", "info []"), "[]");
  Ok("ask \"n [receiveObject []]");
  Ok("ask \"n [setstyle \"client setnickName \"ann]");
  EXPECT_EQ(Of("n", "nickName"), "ann");
}

TEST_F(NetTest, NicknamesAreMadeUnique) {
  const int port = Server();
  Client("a", port, "ann");
  Client("b", port, "ann");
  EXPECT_EQ(Of("s", "users"), "[server ann ann1]");
  EXPECT_EQ(Of("a", "users"), "[server ann ann1]");
  EXPECT_EQ(Of("b", "nickName"), "ann1");
  Ok("ask \"s [setnickName \"ann1]");
  EXPECT_EQ(Of("s", "nickName"), "ann2");
  EXPECT_EQ(Of("b", "users"), "[ann2 ann ann1]");
  // A client renames through the server.
  Ok("ask \"b [setnickName \"bob7]");
  Until("(ask \"b [nickName]) = \"bob7");
  Client("c", port, "bob7");
  EXPECT_EQ(Of("c", "nickName"), "bob8");
  EXPECT_EQ(Of("s", "info \"bob8"), "[127.0.0.1 127.0.0.1 " + Show("first ask \"s [info []]") +
                                          " 127.0.0.1]");
}

TEST_F(NetTest, MessagesGoByNickname) {
  Ok("make \"sgot [] make \"agot [] make \"bgot []");
  const int port = Server("onReceive [make \"sgot lput message :sgot]");
  Client("a", port, "ann", "onReceive [make \"agot lput message :agot]");
  Client("b", port, "bob", "onReceive [make \"bgot lput (list sender message) :bgot]");
  // Nobody named: everybody but the sender, the server's object too.
  Ok("ask \"a [send [] \"hi]");
  Until("and (count :bgot) = 1 (count :sgot) = 1");
  // The server's name: the server's object only.
  Ok("ask \"a [send \"server [only [for you]]]");
  Until("(count :sgot) = 2");
  // An unknown name: nobody.
  Ok("ask \"a [send \"nobody \"lost]");
  Ok("ask \"s [send \"bob \"direct]");
  Ok("ask \"a [send [bob] \"last]");
  Until("(count :bgot) = 3");
  EXPECT_EQ(Show(":bgot"), "[[ann hi] [server direct] [ann last]]");
  EXPECT_EQ(Show(":sgot"), "[hi [only [for you]]]");
  EXPECT_EQ(Show(":agot"), "[]");
  EXPECT_EQ(Of("b", "sender"), "ann");
  EXPECT_EQ(Of("s", "status"), "Data received");
}

TEST_F(NetTest, MessagesArriveOneByOne) {
  Ok("make \"got [] make \"busy 0 make \"most 0");
  const int port = Server(
      "onReceive [make \"busy :busy + 1 if :busy > :most [make \"most :busy] wait 30 "
      "make \"got lput message :got make \"busy :busy - 1]");
  Client("a", port, "ann");
  Ok("ask \"a [send [] \"one send [] \"two send [] \"three]");
  Until("(count :got) = 3");
  EXPECT_EQ(Show(":got"), "[one two three]");
  EXPECT_EQ(Show(":most"), "1");
}

TEST_F(NetTest, EachHandlerRunsAsAProcessOfItsOwnWould) {
  // One process hands the messages to the handler one after another: a handler's locals and
  // its error stay its own, and a handler changed meanwhile is the one the next message gets.
  Ok("make \"got [] make \"go \"false");
  const int port = Server(
      "onReceive [make \"got lput (list message name? \"x) :got local \"x make \"x 1 "
      "if message = \"one [waituntil [:go]] if message = \"fail [print nosuchthing]]");
  Client("a", port, "ann");
  Ok("ask \"a [send \"server \"one send \"server \"fail send \"server \"two]");
  Until("(count :got) = 1");
  Ok("make \"go \"true");
  Until("(count :got) = 3");
  EXPECT_EQ(Show(":got"), "[[one false] [fail false] [two false]]");
  EXPECT_EQ(handlers_.Errors(), std::vector<int>{int(erDoNotKnowHowTo)});
  Ok("ask \"s [setevent \"onReceive [make \"got lput (list \"new message) :got]]");
  Ok("ask \"a [send \"server \"three]");
  Until("(count :got) = 4");
  EXPECT_EQ(Show("last :got"), "[new three]");
}

TEST_F(NetTest, ARefusedRunArrivesAsAList) {
  Ok("make \"got [] make \"answer []");
  const int port = Server("onReceive [make \"got message]");
  Client("a", port, "ann", "onReceive [make \"answer message]");
  Ok("ask \"a [sendRun \"server [print 5]]");
  Until("and not empty? :got not empty? :answer");
  EXPECT_EQ(Show(":got"), "[print 5]");
  EXPECT_EQ(Show(":answer"), "Error in a remote run: runEnabled \"false");
  EXPECT_EQ(handlers_.printed, "");
}

TEST_F(NetTest, AllowedRunsAnswer) {
  Ok("make \"answers []");
  const int port = Server("runEnabled true");
  Client("a", port, "ann", "onReceive [make \"answers lput message :answers]");
  Ok("ask \"a [sendRun \"server [sum 3 4]]");
  Until("(count :answers) = 1");
  Ok("ask \"a [sendRun \"server [make \"x 1]]");
  Until("(count :answers) = 2");
  Ok("ask \"a [sendRun \"server [print nosuchthing]]");
  Until("(count :answers) = 3");
  Ok("ask \"a [sendRun \"server [print [from afar]]]");
  Until("(count :answers) = 4");
  EXPECT_EQ(Show("item 1 :answers"), "[OK: 7]");
  EXPECT_EQ(Show("item 2 :answers"), "OK");
  EXPECT_EQ(Show(":x"), "1");
  const std::string failed = Show("item 3 :answers");
  EXPECT_EQ(failed.rfind("Error in a remote run: ", 0), 0u) << failed;
  EXPECT_NE(failed.find("nosuchthing"), std::string::npos) << failed;
  EXPECT_EQ(Show("item 4 :answers"), "OK");
  // The failed run showed nothing where it ran; what it printed went to the printing.
  EXPECT_TRUE(handlers_.Errors().empty());
  EXPECT_EQ(handlers_.printed, "from afar\r\n");
}

TEST_F(NetTest, TheErrors) {
  Ok("new \"net [name n]");
  EXPECT_EQ(Run("ask \"n [setstyle \"bogus]"), int(erExpectNetStyle));
  EXPECT_EQ(Run("ask \"n [send [] \"x]"), int(erNoConnection));
  EXPECT_EQ(Run("ask \"n [setstyle \"client connect]"), int(erServerMissing));
  EXPECT_EQ(Run("ask \"n [receiveObject \"x]"), int(erExpectList));
  EXPECT_EQ(Run("ask \"net [status]"), int(erInitNet));
  // A port another program holds.
  QTcpServer holder;
  ASSERT_TRUE(holder.listen(QHostAddress::Any, 0));
  Ok("new \"net [name t style server port " + std::to_string(holder.serverPort()) + "]");
  EXPECT_EQ(Run("ask \"t [connect]"), int(erServerSetting));
  EXPECT_EQ(Of("t", "connected?"), "false");
  // One server in the program.
  Server();
  EXPECT_EQ(Run("ask \"n [setstyle \"server connect]"), int(erServerStart));
  EXPECT_EQ(Run("ask \"s [send [ann [x]] \"hi]"), int(erBadStructure));
  EXPECT_EQ(Run("ask \"s [send emptyimage \"hi]"), int(erWrongSender));
  // More than a frame holds is refused where it is sent.
  {
    tInterpreterLockGuard lock;
    world_->globalVars->Make(InternName("big"), tLogoString::Create(std::string(kNetMaxBody, 'x')), 0);
  }
  EXPECT_EQ(Run("ask \"s [send [] :big]"), int(erMinMax));
  // The port kept and the server still there.
  EXPECT_EQ(Of("s", "connected?"), "true");
}

TEST_F(NetTest, SettingTheSamePortKeepsTheServer) {
  const int port = Server();
  Client("a", port, "ann");
  Ok("ask \"s [setport " + std::to_string(port) + "]");
  // Port 0 chose the port: setting it again is no change either.
  Ok("ask \"s [setport 0]");
  EXPECT_EQ(Of("a", "connected?"), "true");
  EXPECT_EQ(Of("s", "users"), "[server ann]");
}

TEST_F(NetTest, HostilePeersLoseOnlyTheirOwnConnection) {
  Ok("make \"bgot []");
  const int port = Server();
  Client("a", port, "ann");
  Client("b", port, "bob", "onReceive [make \"bgot lput (list sender message) :bgot]");
  {
    tRawPeer garbage(port);
    garbage.Write("hello, server");
    EXPECT_TRUE(garbage.WaitClosed());
  }
  {
    tRawPeer digits(port);
    digits.Write("\x07" "12345678901234567890!");
    EXPECT_TRUE(digits.WaitClosed());
  }
  {
    tRawPeer huge(port);
    huge.Write("\x07" + std::to_string(kNetMaxBody + 1) + "!");
    EXPECT_TRUE(huge.WaitClosed());
  }
  // A hello written one byte at a time is a hello.
  tRawPeer slow(port);
  for (char c : EncodeMessage(myMessage('a', "slow"))) {
    slow.Write(std::string(1, c));
    WaitFor([&] { return slow.socket.bytesToWrite() == 0; });
  }
  myMessage welcome;
  ASSERT_TRUE(slow.Receive(welcome));
  EXPECT_EQ(welcome.kind, 'b');
  EXPECT_EQ(welcome.text, "slow");
  // Data before the hello is dropped; a client cannot welcome, rename or answer for the
  // server, and its sender is the one the server knows.
  tRawPeer eve(port);
  eve.Send(myMessage('W', {"ann"}, "early"));
  eve.Send(myMessage('a', "eve"));
  ASSERT_TRUE(eve.Receive(welcome));
  eve.Send(myMessage('B', "mallory"));
  eve.Send(myMessage('Y', "mallory"));
  eve.Send(myMessage('V', {"server", "mallory"}, ""));
  eve.Send(myMessage('W', {"ann", "bob"}, "forged"));
  Until("(count :bgot) = 1");
  EXPECT_EQ(Show(":bgot"), "[[eve forged]]");
  EXPECT_EQ(Of("s", "users"), "[server ann bob slow eve]");
  // The others still exchange.
  Ok("ask \"a [send \"bob \"after]");
  Until("(count :bgot) = 2");
  EXPECT_EQ(Show("last :bgot"), "[ann after]");
  EXPECT_EQ(Of("b", "nickName"), "bob");
}

TEST_F(NetTest, APeerGoneInTheMiddleOfAFrame) {
  Ok("make \"statuses []");
  const int port = Server("onStatusChanged [make \"statuses lput status :statuses]");
  Client("a", port, "ann");
  {
    tRawPeer half(port);
    half.Send(myMessage('a', "half"));
    myMessage welcome;
    ASSERT_TRUE(half.Receive(welcome));
    EXPECT_EQ(Of("s", "users"), "[server ann half]");
    half.Write("\x07" "100!W1!4!halfonly part of it");
    half.socket.abort();
  }
  Until("(ask \"s [users]) = [server ann]");
  Until("member? \"|Client disconnected: 127.0.0.1 (127.0.0.1)| :statuses");
  EXPECT_EQ(Of("a", "connected?"), "true");
}

TEST_F(NetTest, TheServerGoneEndsAWaitingUsers) {
  // A server that welcomes, then goes away while the client waits for its users.
  QTcpServer server;
  ASSERT_TRUE(server.listen(QHostAddress::AnyIPv4, 0));
  Ok("make \"statuses [] make \"u \"waiting");
  Ok("new \"net [name a style client server 127.0.0.1 port " + std::to_string(server.serverPort()) +
     " nickName ann onStatusChanged [make \"statuses lput status :statuses]]");
  Ok("ask \"a [connect]");
  ASSERT_TRUE(WaitFor([&] { return server.hasPendingConnections(); }));
  QTcpSocket* peer = server.nextPendingConnection();
  tNetFrameCutter frames;
  auto next = [&](myMessage& m) { return nettest::ReceiveFrame(*peer, frames, m); };
  myMessage hello;
  ASSERT_TRUE(next(hello));
  EXPECT_EQ(hello.kind, 'a');
  const std::string welcome = EncodeMessage(myMessage('b', "ann"));
  peer->write(welcome.data(), qint64(welcome.size()));
  Until("ask \"a [connected?]");
  Ok("launch [make \"u ask \"a [users]]");
  myMessage request;
  ASSERT_TRUE(next(request));
  EXPECT_EQ(request.kind, 'U');
  peer->abort();
  Until("not word? :u");
  EXPECT_EQ(Show(":u"), "[]");
  EXPECT_EQ(Of("a", "connected?"), "false");
  Until("member? \"|Disconnected from the server| :statuses");
  delete peer;
}

TEST_F(NetTest, WhatIsSentJustBeforeTheEndStillGoesOut) {
  // A send then a disconnect, or the object's end, in one line, or the program's end after it
  // (nothing more): no event loop runs between them to write the send, so it must reach the
  // system at once. The peer waits on its own socket only, so the client's loop never runs.
  QTcpServer server;
  ASSERT_TRUE(server.listen(QHostAddress::AnyIPv4, 0));
  const std::string port = std::to_string(server.serverPort());
  for (const std::string end : {"ask \"a [disconnect]", "eraseobject \"a", ""}) {
    Ok("new \"net [name a style client server 127.0.0.1 port " + port + " nickName ann]");
    Ok("ask \"a [connect]");
    ASSERT_TRUE(WaitFor([&] { return server.hasPendingConnections(); }));
    QTcpSocket* peer = server.nextPendingConnection();
    tNetFrameCutter frames;
    auto next = [&](myMessage& m) { return nettest::ReceiveFrame(*peer, frames, m); };
    myMessage m;
    ASSERT_TRUE(next(m));
    const std::string welcome = EncodeMessage(myMessage('b', "ann"));
    peer->write(welcome.data(), qint64(welcome.size()));
    Until("ask \"a [connected?]");
    Ok("ask \"a [send \"server \"bye] " + end);
    ASSERT_TRUE(peer->bytesAvailable() > 0 || peer->waitForReadyRead(nettest::kWaitMs)) << end;
    ASSERT_TRUE(next(m)) << end;
    EXPECT_EQ(m.text, "bye") << end;
    Ok("if name? \"a [eraseobject \"a]");
    delete peer;
  }
}

TEST_F(NetTest, ObjectsTravelAsSavedText) {
  const int port = Server();
  Client("a", port, "ann");
  Ok("newclass [] \"Robot [speed 3]");
  Ok("new \"Robot [name r1 weight 5]");
  // The writer adds the sender's property lists to what it sends.
  Ok("setplist \"cfg [mode sent]");
  Ok("ask \"a [sendObject \"server [r1 Robot]]");
  Until("(ask \"s [status]) = \"|Object received|");
  EXPECT_EQ(Of("s", "sender"), "ann");
  Ok("eraseobject \"r1 eraseobject \"Robot");
  Ok("setplist \"cfg [mode kept]");
  Ok("ask \"s [receiveObject []]");
  EXPECT_EQ(Show("ask \"r1 [weight]"), "5");
  EXPECT_EQ(Show("ask \"r1 [speed]"), "3");
  // The receiver does not run its peers' code: their property lists are passed over.
  EXPECT_EQ(Show("plist \"cfg"), "[mode kept]");
  // Text of another form makes nothing.
  Ok("make \"ran \"no");
  tRawPeer peer(port);
  peer.Send(myMessage('a', "mallory"));
  myMessage welcome;
  ASSERT_TRUE(peer.Receive(welcome));
  peer.Send(myMessage('O', {"x", "server"}, "make \"ran \"yes\r\n\r\nnewclass [] \"Evil []\r\n"));
  Until("(ask \"s [sender]) = \"mallory");
  EXPECT_EQ(Run("ask \"s [receiveObject []]"), int(erBadStructure));
  EXPECT_EQ(Show(":ran"), "no");
  EXPECT_EQ(Run("ask \"Evil [size]"), int(erNoObject));
}

TEST_F(NetTest, ImagesTravelInTheirContainerForm) {
  QImage pixels(40, 30, QImage::Format_RGB32);
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 40; ++x) pixels.setPixel(x, y, qRgb(x * 6, y * 8, (x ^ y) * 4));
  {
    tInterpreterLockGuard lock;
    tLogoImage* image = tLogoImage::CreateFromPicture(
        tLogoPicture::FromImages(pixels, 0, QPoint(3, 4), QImage()));
    world_->globalVars->Make(InternName("img"), image, 0);
  }
  const int port = Server();
  Client("a", port, "ann");
  Ok("ask \"a [send [] :img]");
  Until("image? ask \"s [message]");
  tPicturePixels sent, got;
  {
    tInterpreterLockGuard lock;
    ASSERT_TRUE(ImageServices().PicturePixels(world_->globalVars->Find(InternName("img"))->GetValue(), sent));
    tmultiobject* s = world_->LookupChild(InternName("s"));
    auto* params = dynamic_cast<TnetParams*>(s->GetVarOrNil(InternName("@Net")));
    ASSERT_TRUE(params && params->value);
    ASSERT_TRUE(ImageServices().PicturePixels(params->value, got));
  }
  EXPECT_EQ(got.width, 40);
  EXPECT_EQ(got.height, 30);
  EXPECT_EQ(got.hotX, 3);
  EXPECT_EQ(got.pixels, sent.pixels);
  // A damaged image is the reader's error, and only when it is asked for.
  tRawPeer peer(port);
  peer.Send(myMessage('a', "mallory"));
  myMessage welcome;
  ASSERT_TRUE(peer.Receive(welcome));
  peer.Send(myMessage('I', {"x"}, std::string("LGF04\x05\0\0\0IM 1\xff\xff\xff\x7f", 17)));
  Until("(ask \"s [sender]) = \"mallory");
  EXPECT_EQ(Run("ask \"s [message]"), int(erImageFile));
  EXPECT_EQ(Of("s", "connected?"), "true");
}

TEST_F(NetTest, ABurstLargerThanTheQueueLosesNothing) {
  Ok("make \"got []");
  const int port = Server();
  Client("a", port, "ann");
  Client("b", port, "bob", "onReceive [make \"got lput message :got]");
  // Half again as many as a queue holds, faster than the handler takes them.
  Ok("repeat 1500 [ask \"a [send \"bob repcount]]");
  Until("(count :got) = 1500");
  EXPECT_EQ(Show("(list first :got item 750 :got last :got)"), "[1 750 1500]");
  EXPECT_EQ(Of("b", "connected?"), "true");
}

TEST_F(NetTest, StatusReportsPastTheBoundAreDroppedWithAReport) {
  Ok("make \"go \"false make \"seen []");
  const int port = Server("onStatusChanged [waituntil [:go] make \"seen lput status :seen]");
  // Each peer that comes, says hello and goes makes three reports while the first one's
  // handler waits.
  for (int i = 0; i < 40; ++i) {
    tRawPeer peer(port);
    peer.Send(myMessage('a', "p"));
    myMessage welcome;
    ASSERT_TRUE(peer.Receive(welcome));
    peer.socket.abort();
    Until("(count ask \"s [users]) = 1");
  }
  Ok("make \"go \"true");
  Until("(count :seen) = 101");
  EXPECT_EQ(Show("last :seen"), "Status reports dropped, too many waiting");
  EXPECT_EQ(Show("first :seen"), "Client trying to connect: 127.0.0.1 (127.0.0.1)");
}
