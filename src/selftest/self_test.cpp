#include "selftest/self_test.h"

#include <QString>
#include <QtGlobal>
#include <cstdio>
#include <optional>
#include <string_view>

#include "selftest/app_icon.h"
#include "selftest/capture_test_run.h"
#include "selftest/ocr_test.h"
#include "selftest/overlay_scenes.h"
#include "selftest/render_test.h"
#include "selftest/self_test_options.h"

namespace kv {
namespace {

// Standard error carries the modes' own errors: the toolkit's warnings
// (a runtime folder it would like, a colour profile it corrects) are not
// among them. Its critical messages still pass.
void toolkit_messages(QtMsgType type, const QMessageLogContext&, const QString& message) {
  if (type == QtDebugMsg || type == QtInfoMsg || type == QtWarningMsg) return;
  std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
}

}  // namespace

int run_self_test(const std::vector<std::string>& args) {
  qInstallMessageHandler(toolkit_messages);
  const std::string target = args.size() > 1 ? args[1] : std::string();
  const std::string_view option = args.front();
  if (option == kOcrTestOption) return run_ocr_test(target);
  if (option == kMakeIconOption) return run_make_icon(target);
  if (option == kCaptureTestOption) return run_capture_test(target);
  if (option == kRenderTestOption) return run_render_test(target);
  if (option == kRenderOverlayOption)
    return run_overlay_scenes(target, args.size() > 2 ? std::optional<std::string>(args[2]) : std::nullopt);
  std::fprintf(stderr, "unknown flag %s\n", args.front().c_str());
  return 2;
}

}  // namespace kv
