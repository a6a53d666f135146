// The builders of timeline graphs: the preview of a timeline, its export into a file, and the
// text source and still pictures, which play through timelines of their own.
#include <fenv.h>
#include <ges/ges.h>
#include <gst/pbutils/encoding-profile.h>

#include <QImage>
#include <QImageReader>
#include <stdexcept>
#include <unistd.h>

#include "core/services/LogoDialogs.h"
#include "media/TextSourceName.h"
#include "media/player/ExportProfile.h"
#include "media/player/LogoElements.h"
#include "media/player/MediaGraph.h"
#include "media/player/MediaGraphShared.h"
#include "media/player/Timeline.h"
#include "world/media/MediaCache.h"

void TraceStep(const tGraphOptions& options, const std::string& label) {
  if (options.trace) options.trace(label);
}

void ConnectFrontEndWithRetry(const std::function<void()>& connect,
                              const std::function<void()>& scrap, int32_t attempts) {
  for (int32_t left = attempts;; --left) {
    // The editing services' arithmetic must not trap inside the program.
    fenv_t saved;
    feholdexcept(&saved);
    try {
      connect();
      fesetenv(&saved);
      return;
    } catch (...) {
      fesetenv(&saved);
      if (scrap) scrap();
      if (left <= 1) throw;
    }
  }
}

namespace {

// A graph of the timeline that has just ended can keep it a moment longer: its pipeline goes
// when GStreamer's own threads let go of it. A timeline still held after a second is in a
// graph that lives.
void AwaitTimelineReleased(GESTimeline* timeline) {
  const gint64 deadline = g_get_monotonic_time() + G_USEC_PER_SEC;
  for (;;) {
    GST_OBJECT_LOCK(timeline);
    const bool held = GST_OBJECT_PARENT(timeline) != nullptr;
    GST_OBJECT_UNLOCK(timeline);
    if (!held || g_get_monotonic_time() >= deadline) return;
    g_usleep(2000);
  }
}

// The pipeline of a timeline, made fresh on each attempt.
GESPipeline* TimelinePipeline(tTimeline& timeline) {
  AwaitTimelineReleased(timeline.Native());
  GESPipeline* pipeline = nullptr;
  ConnectFrontEndWithRetry(
      [&] {
        timeline.Commit();
        pipeline = GES_PIPELINE(gst_object_ref_sink(ges_pipeline_new()));
        if (!ges_pipeline_set_timeline(pipeline, timeline.Native()))
          throw std::runtime_error("the timeline is in another graph already");
      },
      [&] {
        if (pipeline) gst_object_unref(pipeline);
        pipeline = nullptr;
      });
  return pipeline;
}

}  // namespace

std::unique_ptr<tMediaGraph> tMediaGraph::FromTimeline(tTimeline& timeline, tNotify notify,
                                                       const tGraphOptions& options,
                                                       tMediaTime stop) {
  TraceStep(options, "--------------- TimeLineToGraph 1");
  // -3 is the end; any other time before 0 is none.
  if (stop < 0 && stop != kStopAtEnd)
    throw std::runtime_error("the timeline cannot play to " + std::to_string(stop) +
                             " x 100 ns: a stop is 0 or later, or -3 for the end");
  std::unique_ptr<tMediaGraph> graph(new tMediaGraph);
  graph->SetNotify(std::move(notify));
  graph->hasAudio_ = timeline.HasAudio();
  TraceStep(options, "TimeLineToGraph 2");
  GESPipeline* pipeline = TimelinePipeline(timeline);
  graph->pipeline_ = GST_ELEMENT(pipeline);
  TraceStep(options, "TimeLineToGraph 3");
  GstElement* video = graph->MakeVideoSink();
  if (!video) return nullptr;
  ges_pipeline_preview_set_video_sink(pipeline, video);
  TraceStep(options, "TimeLineToGraph 4");
  GstElement* audio = MakeAudioSink();
  if (!audio) return nullptr;
  ges_pipeline_preview_set_audio_sink(pipeline, audio);
  TraceStep(options, "TimeLineToGraph 5");
  if (options.wantEffect) {
    GstElement* effect = MakeEffectBin(graph->effect_);
    if (!effect) return nullptr;
    g_object_set(pipeline, "video-filter", effect, nullptr);
  }
  TraceStep(options, "TimeLineToGraph 6");
  TraceStep(options, "TimeLineToGraph 7");
  TraceStep(options, "TimeLineToGraph 8");
  TraceStep(options, "TimeLineToGraph 9");
  if (!graph->Start()) return nullptr;
  TraceStep(options, "TimeLineToGraph 9a");
  TraceStep(options, "TimeLineToGraph 10");
  if (stop != kStopAtEnd && stop >= 0) {
    // The render range ends at the stop.
    graph->segmentStop_ = std::min<int64_t>(stop * 100, graph->TimeDuration());
    graph->SeekTo(0, graph->segmentStop_, true);
  }
  TraceStep(options, "TimeLineToGraph 19");
  TraceStep(options, "TimeLineToGraph 20");
  TraceStep(options, "TimeLineToGraph 21");
  TraceStep(options, "TimeLineToGraph 22");
  TraceStep(options, "TimeLineToGraph 23 " + std::to_string(graph->State()));
  return graph;
}

std::unique_ptr<tMediaGraph> tMediaGraph::ForExport(tTimeline& timeline, const std::string& output,
                                                    const tOutputSettings& settings,
                                                    tNotify notify, std::string& error,
                                                    const tGraphOptions& options) {
  if (output.empty()) {
    error = "the export has no output file";
    return nullptr;
  }
  if (!InitMediaEditing()) {
    error = "the editing services cannot start";
    return nullptr;
  }
  tExportPlan plan;
  if (!MakeExportPlan(settings, timeline.VideoFormat(), timeline.AudioFormat(), plan, error))
    return nullptr;
  std::unique_ptr<tMediaGraph> graph(new tMediaGraph);
  graph->SetNotify(std::move(notify));
  graph->hasAudio_ = plan.audio && timeline.HasAudio();
  GError* uriError = nullptr;
  gchar* uri = gst_filename_to_uri(output.c_str(), &uriError);
  if (uriError) g_error_free(uriError);
  try {
    GESPipeline* pipeline = TimelinePipeline(timeline);
    graph->pipeline_ = GST_ELEMENT(pipeline);
    // The encoders are made with the render settings: the watches come first.
    graph->knownDuration_ = int64_t(ges_timeline_get_duration(timeline.Native()));
    WatchExportEncoders(graph->pipeline_, plan);
    WatchExportFrames(graph->pipeline_, graph->knownDuration_);
    if (!uri || !ges_pipeline_set_render_settings(pipeline, uri, plan.profile))
      throw std::runtime_error("the export cannot write " + output);
    if (!ges_pipeline_set_mode(pipeline, GES_PIPELINE_MODE_RENDER))
      throw std::runtime_error("the timeline cannot be rendered");
  } catch (const std::exception& e) {
    g_free(uri);
    gst_encoding_profile_unref(plan.profile);
    error = e.what();
    return nullptr;
  }
  g_free(uri);
  gst_encoding_profile_unref(plan.profile);
  // A group left out of the file runs free, and the graph with it, as fast as it can.
  const int32_t written = (plan.video ? 1 : 0) + (plan.audio && timeline.HasAudio() ? 1 : 0);
  if (timeline.GroupCount() > written) gst_pipeline_use_clock(GST_PIPELINE(graph->pipeline_), nullptr);
  graph->shared_->isExport = true;
  if (!graph->KeepExport(timeline, output, options.exportStall, error)) return nullptr;
  graph->WatchBus();
  // Stopped, it stays unstarted: the file sink would empty the file on the way to ready.
  graph->stopped_ = true;
  return graph;
}

bool tMediaGraph::HasClock() {
  GstClock* clock = gst_pipeline_get_clock(GST_PIPELINE(pipeline_));
  // A pipeline told to use no clock answers none.
  if (clock) gst_object_unref(clock);
  return clock != nullptr;
}

std::string tMediaGraph::Description() {
  gchar* dot = gst_debug_bin_to_dot_data(GST_BIN(pipeline_), GST_DEBUG_GRAPH_SHOW_ALL);
  std::string text = dot ? dot : "";
  g_free(dot);
  return text;
}

std::unique_ptr<tMediaGraph> tMediaGraph::FromTextSource(const std::string& name, tNotify notify,
                                                         const tGraphOptions& options) {
  if (!InitMediaEditing()) {
    ShowMessageLang(
        "Cannot initialise the text source filter. Either the text filter or GDIPLUS is not "
        "properly installed on this computer");
    return nullptr;
  }
  tTextSourceSpec spec;
  std::string error;
  if (!ParseTextSourceName(name, spec, error)) return nullptr;
  try {
    auto timeline = std::make_unique<tTimeline>(
        CustomVideoFormat(spec.width, spec.height, spec.framesPerSecond), false);
    // The descriptor keeps its colours with red in the low byte.
    auto descriptor = [](uint32_t argb) {
      return (argb & 0xFF000000u) | ((argb & 0xFF) << 16) | (argb & 0xFF00) | ((argb >> 16) & 0xFF);
    };
    tTextClipFontDescriptor font;
    font.SetSize(spec.size);
    font.SetFontName(spec.font);
    font.SetTextColour(descriptor(spec.colour));
    font.SetBackColour(descriptor(spec.background));
    timeline->AddTitle(0, 0, spec.duration, spec.text, nullptr, font);
    std::unique_ptr<tMediaGraph> graph = FromTimeline(*timeline, std::move(notify), options);
    if (graph) graph->ownTimeline_ = std::move(timeline);
    return graph;
  } catch (const std::exception&) {
    return nullptr;
  }
}

std::unique_ptr<tMediaGraph> tMediaGraph::FromStill(const std::string& fileName, tNotify notify,
                                                    const tGraphOptions& options) {
  // Windows bitmaps come from the bitmap source, other pictures from the image source.
  const int32_t index = StillImageIndex(fileName);
  const bool bitmap = index == 1 || index == 5 || index == 6;
  if (!InitMediaEditing()) {
    ShowMessageLang(bitmap ? "Cannot initialise the bitmap source filter. Either the bitmap "
                             "source filter or GDIPLUS is not properly installed on this computer"
                           : "Cannot initialise the image source filter. Either the image source "
                             "filter or GDIPLUS is not properly installed on this computer");
    return nullptr;
  }
  if (options.stillDuration <= 0) return nullptr;
  // Qt reads the picture (GStreamer reads no Windows bitmap here), and the timeline plays a
  // copy of it in the run's private folder.
  QImageReader reader(QString::fromStdString(fileName));
  reader.setAutoTransform(true);
  const QImage picture = reader.read();
  if (picture.isNull() || picture.width() < 2 || picture.height() < 2) return nullptr;
  std::string copy;
  const int fd = CreatePrivateTempFile("Qvs", ".png", copy);
  if (fd < 0) return nullptr;
  ::close(fd);
  std::unique_ptr<tMediaGraph> graph;
  try {
    if (!picture.save(QString::fromStdString(copy), "PNG")) throw std::runtime_error("no copy");
    const tVideoFormat format =
        CustomVideoFormat((picture.width() + 1) & ~1, (picture.height() + 1) & ~1, 15);
    auto timeline = std::make_unique<tTimeline>(format, false);
    timeline->AddStill(0, copy, 0, options.stillDuration);
    graph = FromTimeline(*timeline, std::move(notify), options);
    if (graph) {
      graph->ownTimeline_ = std::move(timeline);
      graph->ownCopy_ = copy;
      return graph;
    }
  } catch (const std::exception&) {
  }
  ::unlink(copy.c_str());
  return nullptr;
}
