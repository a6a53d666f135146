// The shape graphic as the picture-file dialogs preview an image file: it takes the image of
// another shape graphic and draws the image's first picture filling the preview's rectangle.
#pragma once
#include "turtles/LogoGraphic.h"

class TPictureFileFormats;

class tLogoPreviewGraphic : public tLogoGraphic {
 public:
  // A shape graphic with frame sets gives its image; none, or one without frame sets, keeps the
  // image shown. Either way the change is told. Other graphics are refused as by TGraphic.
  void Assign(const TGraphic* source) override;
  // The rectangle filled with the canvas's brush, then the first picture of the first frame set
  // stretched over it.
  void Draw(Canvas& canvas, const QRect& rect) override;
};

// The preview graphic for "lgw", "LGF" and "gif" files, described in the user-interface
// language's GraphicFileFormats section.
void RegisterGraphicFormats(TPictureFileFormats& formats);
