// Devices and codecs by category: the encoders GStreamer has (audio and video compressors) and
// the devices its device monitor finds (audio and video sources, and sinks), each with a
// friendly name made unique in its list; the lookup of an element by that name; and the
// visitors over a bin's elements and an element's pads that the graph builders use.
//
// A machine without devices answers empty lists. The sound server's device provider is left
// out when no sound server can be reached: its client library would write into the home.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

typedef struct _GstObject GstObject;
typedef struct _GstElement GstElement;
typedef struct _GstPad GstPad;
typedef struct _GstBin GstBin;

struct TCapDeviceInfo {
  TCapDeviceInfo() = default;
  TCapDeviceInfo(const TCapDeviceInfo&) = delete;
  TCapDeviceInfo& operator=(const TCapDeviceInfo&) = delete;
  ~TCapDeviceInfo();
  std::string name;          // as the device or encoder calls itself
  std::string friendlyName;  // made unique: the second of a name gets " (2)", and so on
  std::string displayName;   // what tells it apart for good: the device's path or the factory
  GstObject* moniker = nullptr;  // the GstDevice or GstElementFactory, a reference of ours
};
using tDeviceList = std::vector<std::unique_ptr<TCapDeviceInfo>>;

enum tDeviceCategory : int32_t {
  kAudioCompressors = 0,
  kVideoCompressors = 1,
  kAudioCaptureDevices = 2,
  kVideoCaptureDevices = 3,
  kAudioOutputDevices = 4,
  kVideoOutputDevices = 5,
};

// Fills the list with the category's entries (cleared first).
void EnumDeviceCategory(tDeviceCategory category, tDeviceList& list);

// The lists of the kinds 0 to 3, each enumerated on its first request and kept.
class tDeviceLists {
 public:
  // Nil for a kind outside 0..3.
  const tDeviceList* DeviceListByKind(int32_t kind);
  // An element of the entry whose friendly name is exactly the name; nil when none is, or it
  // cannot be made. The caller owns it.
  GstElement* FindFilterByName(int32_t kind, const std::string& friendlyName);

 private:
  std::unique_ptr<tDeviceList> lists_[4];
};

// The moniker of the first entry whose friendly name is exactly the name; nil when none.
GstObject* FindDeviceMoniker(const tDeviceList& list, const std::string& friendlyName);

// Visits the element's pads, or the bin's elements (not those inside its bins), while the
// visitor answers true; true when all were visited.
bool ForEachPin(GstElement* element, const std::function<bool(GstPad*)>& visitor);
bool ForEachFilter(GstBin* bin, const std::function<bool(GstElement*)>& visitor);
// The first pad of the direction (0 input, 1 output); nil when none. A reference of the caller.
GstPad* FindPinByDirection(GstElement* element, int32_t direction);
