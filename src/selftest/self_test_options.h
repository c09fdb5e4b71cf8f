// The options of the self-test modes, compared byte for byte.
#pragma once

namespace kv {

inline constexpr const char* kOcrTestOption = "--ocr-test";
inline constexpr const char* kMakeIconOption = "--make-icon";
inline constexpr const char* kRenderTestOption = "--render-test";
inline constexpr const char* kCaptureTestOption = "--capture-test";
inline constexpr const char* kRenderOverlayOption = "--render-overlay";

}  // namespace kv
