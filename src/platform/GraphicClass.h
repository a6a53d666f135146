// Graphics that draw themselves on a canvas, and the table of picture file formats: which kind
// of graphic reads the files of an extension, with the description a picture-file dialog shows
// beside it. A dialog previews a file by making the graphic of its extension, loading the file
// into it and drawing it on its own canvas.
#pragma once
#include <QRect>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

class Canvas;

// Raised when a graphic is given a source of a kind it cannot take.
class EGraphicAssign : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class TGraphic {
 public:
  virtual ~TGraphic() = default;

  virtual void Draw(Canvas& canvas, const QRect& rect) = 0;
  virtual bool GetEmpty() const = 0;
  virtual int GetWidth() const = 0;
  virtual int GetHeight() const = 0;
  virtual void LoadFromFile(const std::string& name) = 0;
  // Takes what the source shows. A graphic that knows no source of that kind (nil included)
  // raises EGraphicAssign.
  virtual void Assign(const TGraphic* source);

  // Told after the graphic took something new to show (a preview repaints).
  std::function<void()> onChange;

 protected:
  void Changed() {
    if (onChange) onChange();
  }
};

using TGraphicMaker = std::unique_ptr<TGraphic> (*)();

struct TGraphicFileFormat {
  std::string extension;  // without its dot, as registered ("lgw", "LGF")
  std::string description;
  TGraphicMaker make = nullptr;
};

class TPictureFileFormats {
 public:
  // An extension already there (in any case) gets the new description and maker in its place.
  void RegisterFileFormat(const std::string& extension, const std::string& description,
                          TGraphicMaker make);
  // The format of an extension without its dot, in any case; nil when none is registered.
  const TGraphicFileFormat* Find(const std::string& extension) const;
  const std::vector<TGraphicFileFormat>& Formats() const { return formats_; }
  // The graphic for the file's extension with the file loaded into it; nil when no format has
  // that extension. What the loading raises goes to the caller.
  std::unique_ptr<TGraphic> LoadFromFile(const std::string& name) const;

 private:
  std::vector<TGraphicFileFormat> formats_;
};
