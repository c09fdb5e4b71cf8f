/*
 * Draws and drives a context menu on a layer surface. OpenWaylandMenu measures the items, places
 * the menu on the output under the requested point, paints the rows itself with QPainter, and
 * takes pointer and key input through the seat. While it is up, a ClickCatcher covers each output
 * beneath it and closes the menu on any press. WaylandContextMenus owns at most one open menu;
 * close takes it off the screen at once, hands the keyboard back, and leaves freeing and the
 * chosen item's action to the Qt event loop.
 */
#include "platform/wayland/wayland_context_menus.h"

#include <linux/input-event-codes.h>

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include "platform/qt/qt_status_item.h"
#include "platform/wayland/layer_surface.h"
#include "platform/wayland/wayland_display.h"
#include "platform/wayland/wayland_seat.h"

namespace kv {
namespace {

// The menu's measures, in points.
constexpr double kRowHeight = kContextMenuRowHeight;
// Separator rows are shorter than item rows. kPadX insets the text on each side, and kKeyGap is
// the space between the widest title and the widest shortcut.
constexpr double kSeparatorHeight = 9;
constexpr double kPadY = kContextMenuPadding;
constexpr double kPadX = 12;
constexpr double kKeyGap = 28;
constexpr double kMinWidth = 160;
constexpr double kFontPixels = 13;

const QColor kBackground(251, 251, 251);
const QColor kEdge(0, 0, 0, 64);
const QColor kText(32, 32, 32);
const QColor kKeyText(112, 112, 112);
const QColor kSelected(53, 132, 228);
const QColor kSeparator(208, 208, 208);

QFont menu_font() {
  QFont f;
  f.setPixelSize(int(kFontPixels));
  return f;
}

// A clear surface over one output: a click on it closes the menu.
class ClickCatcher : public SeatInput {
 public:
  ClickCatcher(WaylandDisplay& display, WaylandSeat& seat, wl_output* output, const WaylandOutput& info,
               std::function<void()> clicked)
      : seat_(seat), clicked_(std::move(clicked)) {
    LayerSurfaceSpec spec;
    // Layer 3 is the same layer and namespace the menu uses; the ordering rule noted below keeps
    // the menu above these catchers.
    spec.layer = 3;
    spec.name_space = "kestrovin-menu";
    // Configure paints the surface clear; the second callback does nothing.
    surface_ = std::make_unique<LayerSurface>(display, output, info, spec, [this] {
      if (surface_) surface_->show_clear();
    }, [] {});
    // Attached to the seat, so presses on the surface reach pointer_button.
    seat_.attach(surface_->surface(), this);
  }
  ~ClickCatcher() override { hide(); }
  // Off the screen; the catcher itself may be in its handler.
  void hide() {
    if (!surface_) return;
    // The seat forgets the surface before it is destroyed, so no event is routed to it afterwards.
    seat_.forget(surface_->surface());
    surface_.reset();
  }
  void pointer_button(uint32_t, bool pressed, Point) override {
    // Any button press closes the menu; releases are ignored.
    if (pressed && surface_) clicked_();
  }

 private:
  WaylandSeat& seat_;
  std::function<void()> clicked_;
  std::unique_ptr<LayerSurface> surface_;
};

}  // namespace

class OpenWaylandMenu : public SeatInput {
 public:
  OpenWaylandMenu(WaylandContextMenus& owner, std::shared_ptr<Menu> menu, Point location)
      : owner_(owner), menu_(std::move(menu)), keyboard_before_(owner.seat_.keyboard_surface()) {
    measure();
    const std::vector<WaylandOutput> outputs = owner_.display_.outputs();
    // With no outputs, or no proxy below, surface_ stays null, shows() is false, and
    // pop_up_context_menu drops the menu.
    if (outputs.empty()) return;
    // The home output is the last one whose logical rectangle holds the point, or else the first
    // output.
    const Point at = logical_point_of(outputs, location);
    const WaylandOutput* home = &outputs.front();
    for (const WaylandOutput& o : outputs)
      if (o.logical.contains(at)) home = &o;
    // Whole points on its output, inside it where it fits; upward when
    // there is no room below.
    double x = std::floor(at.x - home->logical.x), y = std::floor(at.y - home->logical.y);
    // A 200-point-wide menu at x=1850 on a 1920-wide output is moved to x=1720.
    if (x + size_.width > home->logical.width) x = std::max(0.0, home->logical.width - size_.width);
    // A 100-point-high menu at y=1050 on a 1080-high output opens above the point at y=950, or at
    // 0 if that would be negative.
    if (y + size_.height > home->logical.height) y = std::max(0.0, y - size_.height);
    LayerSurfaceSpec spec;
    spec.layer = 3;
    spec.name_space = "kestrovin-menu";
    spec.covers_output = false;
    spec.place = {x, y, size_.width, size_.height};
    spec.takes_keyboard = true;
    wl_output* output = owner_.display_.globals().output_proxy(home->global);
    if (!output) return;
    // The menu first: of two surfaces on one layer, the compositor keeps
    // the older one above.
    surface_ = std::make_unique<LayerSurface>(owner_.display_, output, *home, spec, [this] { paint(); }, [this] {
      QTimer::singleShot(0, [o = &owner_] { o->close(nullptr); });
    });
    owner_.seat_.attach(surface_->surface(), this);
    // Each output whose proxy exists gets its own catcher.
    for (const WaylandOutput& o : outputs)
      if (wl_output* proxy = owner_.display_.globals().output_proxy(o.global))
        catchers_.push_back(std::make_unique<ClickCatcher>(owner_.display_, owner_.seat_, proxy, o, [this] {
          owner_.close(nullptr);
        }));
  }
  ~OpenWaylandMenu() override { take_down(); }

  bool shows() const { return surface_ != nullptr; }
  wl_surface* keyboard_before() const { return keyboard_before_; }
  const std::shared_ptr<Menu>& menu() const { return menu_; }

  // Off the screen at once; this object may still be in one of its
  // handlers.
  void take_down() {
    // Catchers are hidden rather than destroyed, since one may be running its click handler.
    for (auto& catcher : catchers_) catcher->hide();
    if (!surface_) return;
    owner_.seat_.forget(surface_->surface());
    surface_.reset();
  }

  void pointer_entered(Point p) override { select(row_at(p)); }
  void pointer_moved(Point p) override { select(row_at(p)); }
  void pointer_left() override { select(-1); }
  void pointer_button(uint32_t button, bool pressed, Point p) override {
    // An item is chosen on release of the left or right button; presses and other buttons do
    // nothing.
    if (pressed || (button != BTN_LEFT && button != BTN_RIGHT)) return;
    const int row = row_at(p);
    if (row >= 0) choose(row);
  }
  void keyboard_left() override {
    // Someone else took the keyboard (a capture's overlay): the menu goes.
    QTimer::singleShot(0, [o = &owner_, self = this] {
      if (o->open_.get() == self) o->close(nullptr);
    });
  }
  void key_pressed(const KeyEvent& k) override {
    if (k.key_code == kKeyEscape) {
      owner_.close(nullptr);
    } else if (k.key_code == kKeyDown || k.key_code == kKeyUp) {
      step(k.key_code == kKeyDown ? 1 : -1);
    } else if ((k.key_code == kKeyReturn || k.key_code == kKeyKeypadEnter) && selected_ >= 0) {
      choose(selected_);
    }
  }

 private:
  struct Row {
    size_t item;
    double top, height;
    bool separator;
  };

  // Lays the rows out from kPadY down and sizes the menu around them. For an item, a separator and
  // an item the height is 4+24+9+24+4 = 65. The width is the widest title, plus the gap and the
  // widest shortcut when any item has one, between both paddings.
  void measure() {
    const QFontMetricsF m(menu_font());
    double title = 0, key = 0, y = kPadY;
    for (size_t i = 0; i < menu_->items.size(); ++i) {
      const MenuItem& item = menu_->items[i];
      const double h = item.separator ? kSeparatorHeight : kRowHeight;
      rows_.push_back({i, y, h, item.separator});
      y += h;
      if (item.separator) continue;
      title = std::max(title, m.horizontalAdvance(QString::fromStdString(item.title)));
      if (!item.key_equivalent.empty())
        key = std::max(key, m.horizontalAdvance(key_equivalent_label(item.key_equivalent,
                                                                     item.key_equivalent_modifier_mask)));
    }
    const double width = kPadX + title + (key > 0 ? kKeyGap + key : 0) + kPadX;
    // Both sizes are rounded up to whole points, and the width never falls below kMinWidth.
    size_ = {std::max(kMinWidth, std::ceil(width)), std::ceil(y + kPadY)};
  }

  // Returns an index into rows_, or -1 when the point is outside the width, over a separator or in
  // the padding.
  int row_at(Point p) const {
    if (p.x < 0 || p.x >= size_.width) return -1;
    for (size_t r = 0; r < rows_.size(); ++r)
      if (!rows_[r].separator && p.y >= rows_[r].top && p.y < rows_[r].top + rows_[r].height) return int(r);
    return -1;
  }

  void select(int row) {
    if (row == selected_) return;
    selected_ = row;
    paint();
  }

  void step(int by) {
    const int n = int(rows_.size());
    if (n == 0) return;
    // With nothing selected, Down starts from the first row and Up from the last: with n=4, r
    // begins at -1 so Down lands on 0, or at 4 so Up lands on 3.
    int r = selected_ < 0 ? (by > 0 ? -1 : n) : selected_;
    for (int tries = 0; tries < n; ++tries) {
      // The double modulo wraps a negative index, as in (-1 % 4 + 4) % 4 = 3. After n tries, a
      // menu of separators only selects nothing.
      r = ((r + by) % n + n) % n;
      if (!rows_[size_t(r)].separator) {
        select(r);
        return;
      }
    }
  }

  // The row's index is mapped to its item index before the item is handed to close.
  void choose(int row) { owner_.close(&menu_->items[rows_[size_t(row)].item]); }

  void paint() {
    // Nothing is drawn before configure. While a frame is pending, the repaint is remembered and
    // made from the frame callback below.
    if (!surface_ || !surface_->configured()) return;
    if (surface_->waiting_for_frame()) {
      repaint_after_frame_ = true;
      return;
    }
    SurfaceBuffer* buffer = surface_->free_buffer();
    // With no free buffer this paint is dropped.
    if (!buffer) return;
    repaint_after_frame_ = false;
    QImage image = buffer->image();
    // The device pixel ratio lets painting in points fill a buffer scaled for the output.
    image.setDevicePixelRatio(surface_->scale());
    {
      QPainter p(&image);
      const QRectF all(0, 0, size_.width, size_.height);
      p.fillRect(all, kBackground);
      // The edge is one device pixel wide and inset half a pixel, so it falls on whole pixels.
      p.setPen(QPen(kEdge, 1.0 / surface_->scale()));
      p.drawRect(all.adjusted(0.5 / surface_->scale(), 0.5 / surface_->scale(), -0.5 / surface_->scale(),
                              -0.5 / surface_->scale()));
      p.setFont(menu_font());
      for (size_t r = 0; r < rows_.size(); ++r) {
        const Row& row = rows_[r];
        if (row.separator) {
          p.fillRect(QRectF(1, row.top + row.height / 2, size_.width - 2, 1), kSeparator);
          continue;
        }
        const MenuItem& item = menu_->items[row.item];
        const QRectF band(1, row.top, size_.width - 2, row.height);
        const bool on = int(r) == selected_;
        if (on) p.fillRect(band, kSelected);
        p.setPen(on ? Qt::white : kText);
        // The band starts at x=1, so an inset of kPadX-1 puts the title kPadX from the surface
        // edge.
        p.drawText(band.adjusted(kPadX - 1, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft,
                   QString::fromStdString(item.title));
        if (!item.key_equivalent.empty()) {
          p.setPen(on ? Qt::white : kKeyText);
          p.drawText(band.adjusted(0, 0, -(kPadX - 1), 0), Qt::AlignVCenter | Qt::AlignRight,
                     key_equivalent_label(item.key_equivalent, item.key_equivalent_modifier_mask));
        }
      }
    }
    // The frame callback repaints if a selection changed while the frame was awaited.
    surface_->show(buffer, QRect(0, 0, buffer->width, buffer->height), [this] {
      if (repaint_after_frame_) paint();
    });
  }

  WaylandContextMenus& owner_;
  std::shared_ptr<Menu> menu_;
  wl_surface* keyboard_before_;
  std::vector<Row> rows_;
  Size size_;
  int selected_ = -1;
  bool repaint_after_frame_ = false;
  std::unique_ptr<LayerSurface> surface_;
  std::vector<std::unique_ptr<ClickCatcher>> catchers_;
};

WaylandContextMenus::WaylandContextMenus(WaylandDisplay& display, WaylandSeat& seat) : display_(display), seat_(seat) {}

WaylandContextMenus::~WaylandContextMenus() = default;

void WaylandContextMenus::pop_up_context_menu(std::shared_ptr<Menu> menu, Point location) {
  if (!menu) return;
  // Any menu already up closes first, so at most one is ever open.
  close(nullptr);
  open_ = std::make_unique<OpenWaylandMenu>(*this, std::move(menu), location);
  // If construction put nothing on screen, no menu counts as open.
  if (!open_->shows()) open_.reset();
}

void WaylandContextMenus::close(const MenuItem* chosen) {
  if (!open_) return;
  // Off the screen now; freed once the handler that closed it is over.
  std::shared_ptr<OpenWaylandMenu> closing(std::move(open_));
  closing->take_down();
  // The surface that held the keyboard before the menu is told it has it back, if that surface is
  // still attached to the seat.
  if (SeatInput* before = seat_.attached_input(closing->keyboard_before())) before->keyboard_given_back();
  // Flushed so the removal and the keyboard handover reach the compositor before the action runs.
  display_.flush();
  std::optional<MenuItem> item;
  // The item is copied, and the action later runs from that copy.
  if (chosen) item = *chosen;
  QTimer::singleShot(0, [closing, item] {
    // The menu stays alive until its item's action has run.
    if (item && item->target && !item->action.empty()) item->target->perform_action(item->action, &*item);
  });
}

}  // namespace kv
