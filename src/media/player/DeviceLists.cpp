/*
 * Lists encoders and devices as entries that each hold a reference to the GStreamer object behind
 * them, and makes elements from those entries. EnumDeviceCategory sends a category either to the
 * registry's factories or to the device monitor, and both paths end in Append, which settles the
 * names. tDeviceLists keeps the results, so FindFilterByName looks a name up in the same list that
 * DeviceListByKind gave out. The visitors of pads and elements share one iterator loop and do not
 * depend on the lists.
 */
#include "media/player/DeviceLists.h"

#include <gst/gst.h>

#include <algorithm>

#include "media/player/MediaGraph.h"
#include "platform/SoundServer.h"

TCapDeviceInfo::~TCapDeviceInfo() {
  // Entries cannot be copied, so the reference that Append stored is dropped exactly once.
  if (moniker) gst_object_unref(moniker);
}

namespace {

std::string Trimmed(const std::string& text) {
  // An empty text or one of blanks alone has no start; returning here keeps npos out of substr.
  const size_t a = text.find_first_not_of(" \t");
  if (a == std::string::npos) return {};
  return text.substr(a, text.find_last_not_of(" \t") - a + 1);
}

// Adds an entry unless its name is blank; a name seen before gets its number.
void Append(tDeviceList& list, const std::string& name, const std::string& displayName,
            GstObject* moniker) {
  // Append owns the moniker's reference from the call on, so an entry it skips has to release it.
  if (Trimmed(name).empty()) {
    gst_object_unref(moniker);
    return;
  }
  // Counts by the raw name, not the friendly one, so three devices called Cam become Cam, Cam (2)
  // and Cam (3).
  int32_t n = 1;
  for (const auto& e : list)
    if (e->name == name) ++n;
  auto info = std::make_unique<TCapDeviceInfo>();
  info->name = name;
  info->friendlyName = n > 1 ? name + " (" + std::to_string(n) + ")" : name;
  info->displayName = displayName;
  info->moniker = moniker;
  list.push_back(std::move(info));
}

void EnumEncoders(GstElementFactoryListType type, tDeviceList& list) {
  GList* factories = gst_element_factory_list_get_elements(type, GST_RANK_NONE);
  // By name, so a list reads the same on every run.
  factories = g_list_sort(factories, [](gconstpointer a, gconstpointer b) {
    return g_strcmp0(GST_OBJECT_NAME(a), GST_OBJECT_NAME(b));
  });
  for (GList* f = factories; f; f = f->next) {
    auto* factory = GST_ELEMENT_FACTORY(f->data);
    const char* longName = gst_element_factory_get_metadata(factory, GST_ELEMENT_METADATA_LONGNAME);
    // An encoder without a long name counts as blank and is dropped. The added reference is the
    // entry's, since freeing the factory list releases the list's own.
    Append(list, longName ? longName : "", GST_OBJECT_NAME(factory),
           GST_OBJECT(gst_object_ref(factory)));
  }
  gst_plugin_feature_list_free(factories);
}

void EnumDevices(const char* classes, tDeviceList& list) {
  // The sound server's provider would connect, and its library write into the home, when
  // there is no server to reach.
  if (!SoundServerReachable())
    if (GstDeviceProviderFactory* pulse = gst_device_provider_factory_find("pulsedeviceprovider")) {
      // Done before the monitor is made, so that it passes this provider over. The rank belongs to
      // the shared factory, so it also holds for later enumerations in the process.
      gst_plugin_feature_set_rank(GST_PLUGIN_FEATURE(pulse), GST_RANK_NONE);
      gst_object_unref(pulse);
    }
  GstDeviceMonitor* monitor = gst_device_monitor_new();
  gst_device_monitor_add_filter(monitor, classes, nullptr);
  GList* devices = nullptr;
  // The devices are fetched while the monitor runs, and the list's references let them outlive it.
  // If it does not start, the list stays null, which the GLib calls below take as empty.
  if (gst_device_monitor_start(monitor)) {
    devices = gst_device_monitor_get_devices(monitor);
    gst_device_monitor_stop(monitor);
  }
  gst_object_unref(monitor);
  // The monitor answers the newest first.
  devices = g_list_reverse(devices);
  for (GList* d = devices; d; d = d->next) {
    auto* device = GST_DEVICE(d->data);
    gchar* name = gst_device_get_display_name(device);
    std::string path;
    if (GstStructure* props = gst_device_get_properties(device)) {
      // The first key present wins, so a path goes before a device name; with none of them the
      // display name stands in.
      for (const char* key : {"device.path", "object.path", "api.alsa.path", "device.name"})
        if (const char* v = gst_structure_get_string(props, key)) {
          path = v;
          break;
        }
      gst_structure_free(props);
    }
    if (path.empty() && name) path = name;
    Append(list, name ? name : "", path, GST_OBJECT(gst_object_ref(device)));
    g_free(name);
  }
  g_list_free_full(devices, gst_object_unref);
}

}  // namespace

void EnumDeviceCategory(tDeviceCategory category, tDeviceList& list) {
  list.clear();
  // Comes after the clearing, so a failure here leaves an empty list and not the old entries.
  if (!InitMediaGraphs()) return;
  switch (category) {
    case kAudioCompressors:
      return EnumEncoders(GST_ELEMENT_FACTORY_TYPE_AUDIO_ENCODER, list);
    case kVideoCompressors:
      return EnumEncoders(GST_ELEMENT_FACTORY_TYPE_VIDEO_ENCODER, list);
    case kAudioCaptureDevices:
      return EnumDevices("Audio/Source", list);
    case kVideoCaptureDevices:
      return EnumDevices("Video/Source", list);
    case kAudioOutputDevices:
      return EnumDevices("Audio/Sink", list);
    case kVideoOutputDevices:
      return EnumDevices("Video/Sink", list);
  }
}

const tDeviceList* tDeviceLists::DeviceListByKind(int32_t kind) {
  // Output devices, categories 4 and 5, have no slot here and are listed through
  // EnumDeviceCategory alone.
  if (kind < 0 || kind > 3) return nullptr;
  // An empty result is kept as well, and a device plugged in later does not appear. The pointer
  // handed out stays valid as long as this object.
  if (!lists_[kind]) {
    lists_[kind] = std::make_unique<tDeviceList>();
    EnumDeviceCategory(tDeviceCategory(kind), *lists_[kind]);
  }
  return lists_[kind].get();
}

GstObject* FindDeviceMoniker(const tDeviceList& list, const std::string& friendlyName) {
  // The result is borrowed from its entry; a caller that needs it beyond the list's life must take
  // a reference.
  for (const auto& e : list)
    if (e->friendlyName == friendlyName) return e->moniker;
  return nullptr;
}

GstElement* tDeviceLists::FindFilterByName(int32_t kind, const std::string& friendlyName) {
  const tDeviceList* list = DeviceListByKind(kind);
  GstObject* moniker = list ? FindDeviceMoniker(*list, friendlyName) : nullptr;
  if (!moniker) return nullptr;
  GstElement* element = nullptr;
  // Kinds 0 and 1 hold factories, 2 and 3 devices; the object's own type decides which call makes
  // the element.
  if (GST_IS_DEVICE(moniker))
    element = gst_device_create_element(GST_DEVICE(moniker), nullptr);
  else if (GST_IS_ELEMENT_FACTORY(moniker))
    element = gst_element_factory_create(GST_ELEMENT_FACTORY(moniker), nullptr);
  // A new element's reference is floating, and a bin would take it over. Sinking it makes it the
  // caller's own, still to be released after the element has gone into a bin.
  if (element) gst_object_ref_sink(element);
  return element;
}

namespace {

// Walks an iterator (which it frees) while the visitor answers true; true when all were visited.
bool Visit(GstIterator* it, const std::function<bool(gpointer)>& visitor) {
  GValue item = G_VALUE_INIT;
  bool all = true, done = false;
  while (!done) {
    switch (gst_iterator_next(it, &item)) {
      case GST_ITERATOR_OK:
        if (!visitor(g_value_get_object(&item))) all = false, done = true;
        // Lets go of the item, so a visitor that keeps it needs a reference of its own.
        g_value_reset(&item);
        break;
      case GST_ITERATOR_RESYNC:
        // The pads or elements changed during the walk, which starts over; a visitor can therefore
        // meet the same item twice.
        gst_iterator_resync(it);
        break;
      default:
        done = true;
        break;
    }
  }
  g_value_unset(&item);
  gst_iterator_free(it);
  return all;
}

}  // namespace

bool ForEachPin(GstElement* element, const std::function<bool(GstPad*)>& visitor) {
  return Visit(gst_element_iterate_pads(element), [&](gpointer p) { return visitor(GST_PAD(p)); });
}

bool ForEachFilter(GstBin* bin, const std::function<bool(GstElement*)>& visitor) {
  return Visit(gst_bin_iterate_elements(bin), [&](gpointer e) { return visitor(GST_ELEMENT(e)); });
}

GstPad* FindPinByDirection(GstElement* element, int32_t direction) {
  // Any direction other than 0 counts as output.
  const GstPadDirection wanted = direction == 0 ? GST_PAD_SINK : GST_PAD_SRC;
  GstPad* found = nullptr;
  ForEachPin(element, [&](GstPad* pad) {
    if (GST_PAD_DIRECTION(pad) != wanted) return true;
    // Referenced because Visit releases the pad after this call; the false below then ends the
    // walk at the first match.
    found = GST_PAD(gst_object_ref(pad));
    return false;
  });
  return found;
}
