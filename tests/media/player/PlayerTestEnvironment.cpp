// The player tests' environment, set before any test: sound into a null sink, and one plugin
// registry in the build tree shared by every test run, so no run scans the plugins again.
#include <cstdlib>

namespace {

struct tPlayerTestEnvironment {
  tPlayerTestEnvironment() {
    setenv("LOGO_MEDIA_NULL_SINK", "1", 1);
    setenv("GST_REGISTRY", LOGO_GST_REGISTRY, 0);
  }
};

const tPlayerTestEnvironment gEnvironment;

}  // namespace
