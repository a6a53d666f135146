// The rich text of text boxes: any bytes are read or refused, never crash, and what is read is
// written as text that reads back to the same writing. Its pictures go through the image
// layer's readers within the document's budget, and a text box's document keeps every picture's
// and object's RTF as it was read.
#include <QTextDocument>

#include "controls/RichPictures.h"
#include "controls/RichText.h"
#include "tests/fuzz/FuzzApplication.h"
#include "tests/fuzz/FuzzSupport.h"
#include "turtles/LogoImageServices.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  MakeFuzzApplication(argc, argv);
  gImageServices.Install(&LogoImageServices());
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  tRichDocument doc;
  std::string error;
  if (!ReadRtf(bytes, doc, error)) {
    FUZZ_CHECK(!error.empty());
    return 0;
  }
  const std::string written = WriteRtf(doc);
  tRichDocument again;
  FUZZ_CHECK(ReadRtf(written, again, error));
  FUZZ_CHECK(WriteRtf(again) == written);
  int64_t budget = kRtfMaxPicturePixels;
  for (const tRichEmbed& embed : doc.embeds) {
    const QImage picture = RichPictureImage(embed.picture, budget);
    FUZZ_CHECK(picture.isNull() || (picture.width() <= kRtfMaxPictureSide &&
                                    picture.height() <= kRtfMaxPictureSide));
  }
  FUZZ_CHECK(budget >= 0);
  // Through a document, as a text box holds it, and out again.
  if (size > 65536) return 0;
  QTextDocument box;
  RichToDocument(doc, box);
  const tRichDocument out = DocumentToRich(box);
  FUZZ_CHECK(out.embeds.size() == doc.embeds.size());
  for (size_t i = 0; i < out.embeds.size(); ++i) FUZZ_CHECK(out.embeds[i].rtf == doc.embeds[i].rtf);
  FUZZ_CHECK(ReadRtf(WriteRtf(out), again, error));
  return 0;
}
