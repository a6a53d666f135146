#include "world/media/MediaModel.h"

#include "world/media/Music.h"
#include "world/media/Speech.h"

namespace {

class tMediaModel final : public tMediaServices {
 public:
  void FreeMusicChannel(ProcessMusicState& music) override { ::FreeMusicChannel(music); }
  void CreateSpeechEngines() override { ::CreateSpeechEngines(); }
};

}  // namespace

tMediaServices& MediaModel() {
  // Never destroyed: threads abandoned at program end may still end through it.
  static tMediaModel* model = new tMediaModel;
  return *model;
}
