/*
 * Gives a file dialog its preview of shape files. Registration ties each extension to one factory,
 * the dialog's graphic takes over a loaded shape's image, and drawing clears the rectangle before
 * painting it.
 */
#include "turtles/LogoPreviewGraphic.h"

#include "core/names/LangUI.h"
#include "platform/Canvas.h"

void tLogoPreviewGraphic::Assign(const TGraphic* source) {
  const auto* shape = dynamic_cast<const tLogoGraphic*>(source);
  if (source && !shape) {
    TGraphic::Assign(source);
    return;
  }
  if (shape && shape != this && !shape->GetEmpty()) SetImage(shape->Image());
  Changed();
}

void tLogoPreviewGraphic::Draw(Canvas& canvas, const QRect& rect) {
  // QRect's right() is left + width - 1, so a rectangle 100 wide at 0 is filled up to 100.
  canvas.FillRect(rect.left(), rect.top(), rect.right() + 1, rect.bottom() + 1);
  Image()->DrawPicture(&canvas, rect, ImageFrameIndex{});
}

namespace {

std::unique_ptr<TGraphic> MakePreview() { return std::make_unique<tLogoPreviewGraphic>(); }

}  // namespace

void RegisterGraphicFormats(TPictureFileFormats& formats) {
  static const char* const kExtensions[][2] = {{"lgw", "LGW"}, {"LGF", "LGF"}, {"gif", "GIF"}};
  for (const auto& e : kExtensions)
    formats.RegisterFileFormat(e[0], GetUISectionString("GraphicFileFormats", e[1]), &MakePreview);
}
