// The picture-file dialogs' preview: taking another shape's image, drawing the first picture
// over the canvas's brush, and the formats it is registered for with their descriptions.
#include <unistd.h>

#include <cstdio>
#include <fstream>

#include "core/names/LangUI.h"
#include "core/services/WorldServices.h"
#include "platform/Canvas.h"
#include "tests/turtles/TurtlesTestSupport.h"
#include "turtles/Dib.h"
#include "turtles/LogoImageServices.h"
#include "turtles/LogoPreviewGraphic.h"

using namespace fixtures;
using namespace turtlestest;

namespace {

constexpr QRgb kGround = 0xFF123456u;  // the bitmap before drawing
constexpr QRgb kBrush = 0xFF00FF00u;

// Two frame sets: the first of two pictures (a 2 x 2 with its lower left hidden, then cyan),
// the second of one (yellow). Style frame, so the preview's frame set can be moved.
tLogoImage* TwoFrameSets() {
  tNewValue<tLogoImage> image(new tLogoImage());
  image->info.style = kStyleFrame;
  tNewValue<tLogoFrame> first(new tLogoFrame());
  first->Add(tLogoPicture::FromImages(Art({"rw", "b."}), 0, QPoint(0, 0),
                                      MaskFromImage(Art({"..", "w."}))));
  first->Add(tLogoPicture::FromImages(Art({"cc", "cc"}), 0, QPoint(0, 0), QImage()));
  image->AddFrameSet(first.Take());
  tNewValue<tLogoFrame> second(new tLogoFrame());
  second->Add(tLogoPicture::FromImages(Art({"yy", "yy"}), 0, QPoint(0, 0), QImage()));
  image->AddFrameSet(second.Take());
  return image.Take();
}

// The graphic drawn on (1, 1, 4 x 4) of a 6 x 6 bitmap with a green brush.
QImage Drawn(TGraphic& graphic) {
  QImage bitmap(6, 6, QImage::Format_RGB32);
  bitmap.fill(kGround);
  Canvas canvas(bitmap);
  canvas.SetBrush(kBrush);
  graphic.Draw(canvas, QRect(1, 1, 4, 4));
  return bitmap;
}

// The 6 x 6 bitmap as rows of colour letters ('-' the ground, 'G' the brush).
std::vector<std::string> Letters(const QImage& bitmap) {
  std::vector<std::string> rows;
  for (int y = 0; y < bitmap.height(); ++y) {
    std::string row;
    for (int x = 0; x < bitmap.width(); ++x) {
      const QRgb c = bitmap.pixel(x, y) | 0xFF000000u;
      char letter = '?';
      if (c == kGround) letter = '-';
      else if (c == kBrush) letter = 'G';
      else
        for (char l : std::string(".wrgbyc"))
          if (c == (ArtColour(l) | 0xFF000000u)) letter = l;
      row += letter;
    }
    rows.push_back(row);
  }
  return rows;
}

const std::vector<std::string> kFirstPicture = {"------", "-rrww-", "-rrww-",
                                                "-GG..-", "-GG..-", "------"};

// A graphic of another kind.
class tPlainGraphic : public TGraphic {
 public:
  void Draw(Canvas&, const QRect&) override {}
  bool GetEmpty() const override { return false; }
  int GetWidth() const override { return 1; }
  int GetHeight() const override { return 1; }
  void LoadFromFile(const std::string&) override {}
};

class tCzechTexts : public tWorldServices {
 public:
  std::string UILanguage() override { return "czech"; }
};

}  // namespace

TEST(PreviewGraphic, DrawsTheFirstPictureStretchedOverTheBrush) {
  tHeld<tLogoImage> image(TwoFrameSets());
  tLogoPreviewGraphic preview;
  // Nothing to show yet: the brush alone.
  EXPECT_EQ(Letters(Drawn(preview)),
            (std::vector<std::string>{"------", "-GGGG-", "-GGGG-", "-GGGG-", "-GGGG-", "------"}));
  preview.SetImage(image.get());
  EXPECT_EQ(Letters(Drawn(preview)), kFirstPicture);
  // Whatever frame set or picture the graphic stands at, the preview shows the first.
  EXPECT_TRUE(preview.SetFrame(1));
  EXPECT_EQ(Letters(Drawn(preview)), kFirstPicture);
  preview.SetFrame(0);
  EXPECT_TRUE(preview.SetFrameItem(1));
  EXPECT_EQ(Letters(Drawn(preview)), kFirstPicture);
  // A plain shape graphic at the second frame set draws that one, and without the brush.
  tLogoGraphic shape;
  shape.SetImage(image.get());
  shape.SetFrame(1);
  EXPECT_EQ(Letters(Drawn(shape)),
            (std::vector<std::string>{"------", "-yyyy-", "-yyyy-", "-yyyy-", "-yyyy-", "------"}));
}

TEST(PreviewGraphic, AssignTakesAShapesImageAndTellsTheChange) {
  tHeld<tLogoImage> image(TwoFrameSets());
  tLogoGraphic shape;
  shape.SetImage(image.get());
  tLogoGraphic emptyShape;
  tPlainGraphic plain;

  tLogoPreviewGraphic preview;
  int changes = 0;
  preview.onChange = [&] { ++changes; };
  tLogoImage* const before = preview.Image();
  struct tCase {
    const char* what;
    const TGraphic* source;
    bool takes;
  } keeps[] = {{"no source", nullptr, false}, {"a shape without frame sets", &emptyShape, false},
               {"a shape with frame sets", &shape, true}, {"itself", &preview, true}};
  for (const tCase& c : keeps) {
    const int told = changes;
    preview.Assign(c.source);
    EXPECT_EQ(changes, told + 1) << c.what;
    EXPECT_EQ(preview.Image(), c.takes ? image.get() : before) << c.what;
  }
  EXPECT_EQ(Letters(Drawn(preview)), kFirstPicture);
  // Taken again: the empty shape leaves the image shown.
  preview.Assign(&emptyShape);
  EXPECT_EQ(preview.Image(), image.get());
  // Another kind of graphic is refused and tells nothing.
  const int told = changes;
  EXPECT_THROW(preview.Assign(&plain), EGraphicAssign);
  EXPECT_EQ(changes, told);
  EXPECT_EQ(preview.Image(), image.get());
  // A plain shape graphic takes nothing of that kind either.
  EXPECT_THROW(shape.Assign(&preview), EGraphicAssign);
}

TEST(PreviewGraphic, RegisteredForItsThreeExtensionsWithTheirDescriptions) {
  struct tRow {
    const char* extension;
    const char* english;
    const char* czech;
  } rows[] = {{"lgw", "Quorvin Logo images (old format)", "Obrazy Quorvin Logo (star\xFD form\xE1t)"},
              {"LGF", "Quorvin Logo images", "Obrazy Quorvin Logo"},
              {"gif", "GIF images", "Obr\xE1zky GIF"}};
  TPictureFileFormats formats;
  RegisterGraphicFormats(formats);
  RegisterGraphicFormats(formats);  // again: each extension stays once
  ASSERT_EQ(formats.Formats().size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(formats.Formats()[i].extension, rows[i].extension);
    EXPECT_EQ(formats.Formats()[i].description, rows[i].english);
  }
  // Found in any case; the formats read elsewhere are not the preview's.
  for (const char* ext : {"LGW", "lgf", "GiF"}) {
    const TGraphicFileFormat* f = formats.Find(ext);
    ASSERT_TRUE(f) << ext;
    std::unique_ptr<TGraphic> made = f->make();
    EXPECT_TRUE(dynamic_cast<tLogoPreviewGraphic*>(made.get())) << ext;
  }
  for (const char* ext : {"bmp", "jpg", "", ".lgf", "lgff"}) EXPECT_FALSE(formats.Find(ext)) << ext;

  // The image service registers them with the picture formats, in the texts' language (its
  // code page).
  tCzechTexts czech;
  {
    tScopedService installed(gWorldServices, czech);
    ResetUIStrings();
    LogoImageServices().RegisterPrimitives();
  }
  ResetUIStrings();
  const TPictureFileFormats& registered = LogoImageServices().GraphicFormats();
  ASSERT_EQ(registered.Formats().size(), 3u);
  for (size_t i = 0; i < 3; ++i) EXPECT_EQ(registered.Formats()[i].description, rows[i].czech);
  LogoImageServices().RegisterPrimitives();
  EXPECT_EQ(registered.Find("lgw")->description, rows[0].english);
}

TEST(PreviewGraphic, AFileOfEachExtensionLoadsIntoThePreview) {
  char path[] = "/tmp/logo-preview-XXXXXX";
  ASSERT_TRUE(mkdtemp(path));
  const std::string dir = std::string(path) + "/";
  const std::string before = gExeDir;
  gExeDir = dir;
  // Each file's first picture is the 2 x 2 "rw / b." with its lower left hidden where the
  // format has a mask; a second picture or frame set follows that the preview leaves out.
  const QImage colours = Art({"rw", "b."});
  const QImage mask = Art({"..", "w."});  // white where hidden, as the files store it
  const std::vector<QRgb> palette = {ArtColour('r'), ArtColour('w'), ArtColour('b'), ArtColour('.')};
  tGifWriter gif(2, 2, palette);
  gif.Control(0, 10, 2);
  gif.Image(0, 0, 2, 2, {0, 1, 2, 3});
  gif.Control(0, 10, -1);
  gif.Image(0, 0, 2, 2, {1, 1, 1, 1});
  const std::string lgf = Container({Chunk(
      "IM 1", ImagePayload({{PictureChunk(colours, mask, 0, 0, 0), PictureChunk(Art({"yy", "yy"}), QImage(), 0, 0, 0)},
                            {PictureChunk(Art({"cc", "cc"}), QImage(), 0, 0, 0)}}))});
  const std::vector<std::pair<std::string, std::string>> files = {
      {"moving.gif", gif.Finish()},
      {"old.lgw", Lgw({{colours, mask, 0, 0}, {Art({"yy", "yy"}), QImage(), 0, 0}}, false)},
      {"shape.LGF", lgf},
      {"SHAPE2.lgf", lgf}};
  for (const auto& [name, bytes] : files) std::ofstream(dir + name, std::ios::binary) << bytes;

  TPictureFileFormats formats;
  RegisterGraphicFormats(formats);
  for (const auto& [name, bytes] : files) {
    std::unique_ptr<TGraphic> graphic = formats.LoadFromFile(dir + name);
    ASSERT_TRUE(graphic) << name;
    EXPECT_FALSE(graphic->GetEmpty()) << name;
    EXPECT_EQ(graphic->GetWidth(), 2) << name;
    // The GIF's transparent index shows the brush as the masks of the others do.
    EXPECT_EQ(Letters(Drawn(*graphic)), kFirstPicture) << name;
    // What a dialog does with its preview control: the loaded graphic handed on by Assign.
    tLogoPreviewGraphic shown;
    shown.Assign(graphic.get());
    EXPECT_EQ(Letters(Drawn(shown)), kFirstPicture) << name;
  }
  // Extensions the preview does not serve, and names without one, give no graphic.
  for (const char* name : {"picture.bmp", "noextension", "dir.d/noextension"})
    EXPECT_FALSE(formats.LoadFromFile(dir + name)) << name;
  // A damaged file raises its loading error to the caller.
  std::ofstream(dir + "bad.LGF", std::ios::binary) << "LGF03";
  ExpectError([&] { formats.LoadFromFile(dir + "bad.LGF"); }, erImageFile);

  gExeDir = before;
  for (const auto& [name, bytes] : files) std::remove((dir + name).c_str());
  std::remove((dir + "bad.LGF").c_str());
  rmdir(path);
}
