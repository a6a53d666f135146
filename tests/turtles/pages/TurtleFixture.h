// Turtles on a page of a test window: the page fixture with the Turtle class registered and the
// shapes' vector lists installed. Logo text runs as a process would, holding the interpreter
// lock; the events turtles raise run while the test waits for them.
#pragma once
#include "tests/screens/PagesFixture.h"
#include "core/services/Service.h"
#include "core/tables/Descriptors.h"
#include "core/services/TurtleServices.h"
#include "turtles/LogoTurtle.h"
#include "turtles/QtTurtleServices.h"
#include "turtles/TurtleClass.h"
#include "turtles/TurtleGraphics.h"

class TurtleTest : public PagesTest {
 protected:
  void SetUp() override {
    PagesTest::SetUp();
    InstallTurtleGraphics();
    QtTurtleServices().RegisterDrawingCommands();
    // As at start-up: the class is built in, never saved with a project.
    Registration().startupRegistering = true;
    RegisterTurtleClass();
    Registration().startupRegistering = false;
  }
  tScopedService<tTurtleServices> turtles_{gTurtleServices, QtTurtleServices()};
  // A page of the given size with one turtle "t" on it, told.
  void PageWithTurtle(const std::string& size = "[100 100]", const std::string& turtle = "") {
    NewPage("p", "size " + size);
    Ok("ask \"p [new \"turtle [name t " + turtle + "]]");
  }
  tgrScreen* Screen() { return pagetest::ScreenOf(Obj("p")); }
  tLogoTurtleParams* T(const std::string& name = "t") {
    tmultiobject* page = Obj("p");
    tmultiobject* o = page ? page->LookupChild(InternName(name)) : nullptr;
    return TurtleParamsOf(o);
  }
  // A Logo expression asked of the turtle, as show shows it.
  std::string Of(const std::string& expression, const std::string& who = "t") {
    return Eval("(list ask \"p [ask \"" + who + " [" + expression + "]])");
  }
  int Do(const std::string& instructions, const std::string& who = "t") {
    return Run("ask \"p [ask \"" + who + " [" + instructions + "]]");
  }
  void DoOk(const std::string& instructions, const std::string& who = "t") {
    const int code = Do(instructions, who);
    ASSERT_EQ(code, -1) << instructions;
  }
  // The colour at a Logo point of the page.
  tColour At(int x, int y) {
    tgrScreen* s = Screen();
    return s->PixelColor(s->OriginX() + x, s->OriginY() - y);
  }
  int Coloured(tColour background = 0xFFFFFF) {
    tgrScreen* s = Screen();
    s->LockBitmap();
    const QImage& b = s->Background();
    int n = 0;
    for (int y = 0; y < b.height(); ++y)
      for (int x = 0; x < b.width(); ++x) n += (b.pixel(x, y) & 0xFFFFFF) != RgbFromLogo(background);
    s->UnlockBitmap();
    return n;
  }
  static QRgb RgbFromLogo(tColour c) { return LogoColourToRgb(c) & 0xFFFFFF; }
};
