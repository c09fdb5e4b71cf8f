// Two displays side by side, fakes for every platform piece, a private HOME,
// and the application's capture coordinator.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "app/capture_coordinator.h"
#include "base/service.h"
#include "overlay/editor/overlay_state.h"
#include "support/fake_capture.h"
#include "support/fake_platform.h"
#include "support/temp_home.h"
#include "ui/toast.h"

namespace kv::testing {

class CaptureFixture : public TempHome {
 protected:
  void SetUp() override {
    TempHome::SetUp();
    home = home_;
    // A 1440 x 900 display at scale 2, and a 1920 x 1080 one to its right,
    // bottoms aligned.
    p.screens.list = {
        {{0, 0, 1440, 900}, {0, 0, 1440, 875}, 2},
        {{1440, 0, 1920, 1080}, {1440, 0, 1920, 1080}, 1},
    };
    p.screens.mouse = {2000, 500};
  }
  void TearDown() override {
    p.timers.advance(60);
    p.dispatch.drain_main();
    overlay_slot().borrow_mut("overlay").value().reset();
    hide_toast();
    TempHome::TearDown();
  }
  std::string toast() {
    const std::string* t = current_toast_message();
    return t ? *t : std::string();
  }

  FakePlatform p;
  FakeCapturePlatform c;
  CaptureCoordinator coordinator;
  Service<CaptureConsumer>::Scoped coordinator_installed{&coordinator};
  std::filesystem::path home;  // the private HOME
};

}  // namespace kv::testing
