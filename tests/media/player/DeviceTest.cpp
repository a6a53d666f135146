// The device and codec lists on GStreamer: the encoders by name, the devices of a provider of
// the test's own registered with GStreamer (this machine has none of its own), names made
// unique, the lookup of an element by name; and the visitors over a graph's elements and pads.
#include <gst/gst.h>

#include <algorithm>
#include <string>
#include <vector>

#include "media/player/DeviceLists.h"
#include "media/player/MediaGraph.h"
#include "tests/media/player/PlayerTestSupport.h"

namespace {

// A device of the test's provider: an element of a test source or a fake sink.
struct tTestDevice {
  // GObject finds the base object at the start of the memory, so the parent must be the first
  // member. The same holds for the class structures and for the provider below.
  GstDevice parent;
};
struct tTestDeviceClass {
  GstDeviceClass parent;
};
// Generates test_device_get_type and declares test_device_class_init and test_device_init, which
// must be defined below under exactly these names.
G_DEFINE_TYPE(tTestDevice, test_device, GST_TYPE_DEVICE)

GstElement* TestDeviceElement(GstDevice* device, const gchar* name) {
  // The string is allocated for the caller, so it is copied and freed at once.
  gchar* klass = gst_device_get_device_class(device);
  const std::string c = klass ? klass : "";
  g_free(klass);
  // The class picks the element: the microphones become audiotestsrc and the camera videotestsrc,
  // while anything else, such as the speakers, becomes a fakesink.
  const char* factory = c == "Audio/Source" ? "audiotestsrc"
                        : c == "Video/Source" ? "videotestsrc" : "fakesink";
  return gst_element_factory_make(factory, name);
}

void test_device_class_init(tTestDeviceClass* klass) {
  // GStreamer calls this when an element is asked of a device, so a lookup by name ends in
  // TestDeviceElement.
  GST_DEVICE_CLASS(klass)->create_element = &TestDeviceElement;
}
// Nothing to set up, but the type macro needs the function.
void test_device_init(tTestDevice*) {}

GstDevice* MakeDevice(const char* name, const char* klass, const char* path) {
  // The path travels as a property of the device; the lists later show it as displayName.
  GstStructure* props = gst_structure_new("props", "device.path", G_TYPE_STRING, path, nullptr);
  GstCaps* caps = gst_caps_new_any();
  auto* device = GST_DEVICE(g_object_new(test_device_get_type(), "display-name", name,
                                         "device-class", klass, "caps", caps, "properties", props,
                                         nullptr));
  // The device holds its own reference to the caps and its own copy of the structure, so those
  // made here are released.
  gst_caps_unref(caps);
  gst_structure_free(props);
  return device;
}

struct tTestProvider {
  GstDeviceProvider parent;
};
struct tTestProviderClass {
  GstDeviceProviderClass parent;
};
// As for the device type: the two init functions below are bound by their names.
G_DEFINE_TYPE(tTestProvider, test_provider, GST_TYPE_DEVICE_PROVIDER)

GList* ProbeTestDevices(GstDeviceProvider*) {
  // The order matters, since repeated names are numbered in the order of the list. The blank name
  // stands between the second and third microphone, so the expected (3) shows that a device left
  // out uses up no number.
  GList* list = nullptr;
  // Two microphones of one name and a third, one whose name is only blanks, a camera, a sink.
  list = g_list_append(list, MakeDevice("Test Microphone", "Audio/Source", "/dev/test/mic0"));
  list = g_list_append(list, MakeDevice("Test Microphone", "Audio/Source", "/dev/test/mic1"));
  list = g_list_append(list, MakeDevice("   ", "Audio/Source", "/dev/test/blank"));
  list = g_list_append(list, MakeDevice("Test Microphone", "Audio/Source", "/dev/test/mic2"));
  list = g_list_append(list, MakeDevice("Test Camera", "Video/Source", "/dev/test/cam0"));
  list = g_list_append(list, MakeDevice("Test Speakers", "Audio/Sink", "/dev/test/out0"));
  return list;
}

void test_provider_class_init(tTestProviderClass* klass) {
  // Probing is all this provider offers: it builds a fresh list on each call and reports no
  // devices coming or going.
  GST_DEVICE_PROVIDER_CLASS(klass)->probe = &ProbeTestDevices;
  // The static variant keeps the pointers without copying the text, so the strings must be
  // literals. GStreamer's device monitor selects providers by the second one, which therefore
  // covers the classes of the devices above.
  gst_device_provider_class_set_static_metadata(GST_DEVICE_PROVIDER_CLASS(klass),
                                                "Logo test devices", "Audio/Video/Source/Sink",
                                                "Devices of the device tests", "Logo");
}
void test_provider_init(tTestProvider*) {}

class DeviceTest : public ::testing::Test {
 protected:
  // Runs once for all tests of the suite. GStreamer must be initialised before a provider can be
  // registered, and the registration then lasts for the whole process.
  static void SetUpTestSuite() {
    ASSERT_TRUE(InitMediaGraphs());
    ASSERT_TRUE(gst_device_provider_register(nullptr, "logotestdeviceprovider", GST_RANK_PRIMARY,
                                             test_provider_get_type()));
  }
};

std::vector<std::string> FriendlyNames(const tDeviceList& list) {
  std::vector<std::string> names;
  for (const auto& e : list) names.push_back(e->friendlyName);
  return names;
}

TEST_F(DeviceTest, CaptureDevicesAreListedUnderNamesMadeUnique) {
  tDeviceLists lists;
  const tDeviceList* microphones = lists.DeviceListByKind(kAudioCaptureDevices);
  ASSERT_NE(microphones, nullptr);
  EXPECT_EQ(FriendlyNames(*microphones),
            (std::vector<std::string>{"Test Microphone", "Test Microphone (2)",
                                      "Test Microphone (3)"}));
  // The device's own name stays as it was; only friendlyName gets the number, and displayName
  // holds the path that tells equal names apart.
  EXPECT_EQ((*microphones)[1]->name, "Test Microphone");
  EXPECT_EQ((*microphones)[1]->displayName, "/dev/test/mic1");
  // The second request answers the same list.
  EXPECT_EQ(lists.DeviceListByKind(kAudioCaptureDevices), microphones);
  EXPECT_EQ(FriendlyNames(*lists.DeviceListByKind(kVideoCaptureDevices)),
            std::vector<std::string>{"Test Camera"});
  // Kinds without a list answer null, on either side of the valid values.
  EXPECT_EQ(lists.DeviceListByKind(4), nullptr);
  EXPECT_EQ(lists.DeviceListByKind(-1), nullptr);
  tDeviceList outputs;
  EnumDeviceCategory(kAudioOutputDevices, outputs);
  EXPECT_EQ(FriendlyNames(outputs), std::vector<std::string>{"Test Speakers"});

  // The lookup goes by the unique name, so each of the three microphones can be reached. The
  // caller owns the element returned and has to release it.
  GstElement* mic = lists.FindFilterByName(kAudioCaptureDevices, "Test Microphone (2)");
  ASSERT_NE(mic, nullptr);
  EXPECT_STREQ(GST_OBJECT_NAME(gst_element_get_factory(mic)), "audiotestsrc");
  gst_object_unref(mic);
  // The name must match exactly, letter case too.
  EXPECT_EQ(lists.FindFilterByName(kAudioCaptureDevices, "test microphone"), nullptr);
  EXPECT_EQ(lists.FindFilterByName(kVideoCaptureDevices, "Test Microphone"), nullptr);
  EXPECT_EQ(FindDeviceMoniker(*microphones, "Test Microphone (4)"), nullptr);
  // The first of equal names keeps it without a number.
  EXPECT_EQ(FindDeviceMoniker(*microphones, "Test Microphone"), (*microphones)[0]->moniker);
}

TEST_F(DeviceTest, CompressorsAreTheEncodersByTheirNames) {
  tDeviceLists lists;
  const tDeviceList* audio = lists.DeviceListByKind(kAudioCompressors);
  ASSERT_NE(audio, nullptr);
  bool lame = false;
  // For an encoder displayName is the name of its element factory, which is fixed, so it serves to
  // find the entry.
  for (const auto& e : *audio) lame |= e->displayName == "lamemp3enc";
  EXPECT_TRUE(lame);
  std::string name;
  // The readable name comes from the installed plugin, so the test reads it from the list instead
  // of writing it down.
  for (const auto& e : *audio)
    if (e->displayName == "lamemp3enc") name = e->friendlyName;
  GstElement* encoder = lists.FindFilterByName(kAudioCompressors, name);
  ASSERT_NE(encoder, nullptr);
  EXPECT_STREQ(GST_OBJECT_NAME(gst_element_get_factory(encoder)), "lamemp3enc");
  gst_object_unref(encoder);
  const tDeviceList* video = lists.DeviceListByKind(kVideoCompressors);
  bool mpeg4 = false;
  for (const auto& e : *video) mpeg4 |= e->displayName == "avenc_mpeg4";
  EXPECT_TRUE(mpeg4);
}

TEST_F(DeviceTest, TheVisitorsWalkElementsAndPads) {
  GError* error = nullptr;
  GstElement* bin = gst_parse_launch("audiotestsrc name=a ! volume name=v ! fakesink name=s", &error);
  // A parse can report an error and still return a pipeline, so the error is freed separately and
  // the bin is what decides.
  if (error) g_error_free(error);
  ASSERT_NE(bin, nullptr);
  std::vector<std::string> names;
  // The visitor returns true to go on, and the walk returns true when it was not cut short.
  EXPECT_TRUE(ForEachFilter(GST_BIN(bin), [&](GstElement* e) {
    names.push_back(GST_OBJECT_NAME(e));
    return true;
  }));
  // A bin promises no order of its elements, so the names are sorted before the comparison.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"a", "s", "v"}));
  int seen = 0;
  // True for the first element and false for the second, which ends the walk with the third never
  // visited.
  EXPECT_FALSE(ForEachFilter(GST_BIN(bin), [&](GstElement*) { return ++seen < 2; }));
  EXPECT_EQ(seen, 2);
  GstElement* volume = gst_bin_get_by_name(GST_BIN(bin), "v");
  int pads = 0;
  // The count is above 0 from the first pad on, so the walk covers both pads of the volume, its
  // input and its output.
  EXPECT_TRUE(ForEachPin(volume, [&](GstPad*) { return ++pads > 0; }));
  EXPECT_EQ(pads, 2);
  // Here 0 means the input and 1 the output. These are not the values of GstPadDirection, where 1
  // is a source and 2 a sink.
  GstPad* in = FindPinByDirection(volume, 0);
  GstPad* out = FindPinByDirection(volume, 1);
  ASSERT_NE(in, nullptr);
  ASSERT_NE(out, nullptr);
  EXPECT_STREQ(GST_PAD_NAME(in), "sink");
  EXPECT_STREQ(GST_PAD_NAME(out), "src");
  // The pads found come with a reference of the caller's, as do the elements fetched by name.
  gst_object_unref(in);
  gst_object_unref(out);
  GstElement* sink = gst_bin_get_by_name(GST_BIN(bin), "s");
  // A sink has no output pad, and the answer is null.
  EXPECT_EQ(FindPinByDirection(sink, 1), nullptr);
  gst_object_unref(sink);
  gst_object_unref(volume);
  gst_object_unref(bin);
}

}  // namespace
