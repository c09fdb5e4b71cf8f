#include "platform/qt/qt_pasteboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include <xcb/xcb.h>

#include "platform/x11/x_connection.h"

namespace kv {
namespace {

// Whether the clipboard holds what we just gave it. Under X11 Qt answers
// nothing when another client kept the CLIPBOARD selection, so ask the
// server whether its owner is one of our windows (its id carries our
// connection's resource base). Elsewhere Qt keeps the data itself.
bool clipboard_taken() {
  auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  if (!x11) return QGuiApplication::clipboard() != nullptr;
  xcb_connection_t* c = x11->connection();
  static const char kName[] = "CLIPBOARD";
  XReply<xcb_intern_atom_reply_t> atom(
      xcb_intern_atom_reply(c, xcb_intern_atom(c, 1, sizeof kName - 1, kName), nullptr));
  if (!atom || atom->atom == XCB_ATOM_NONE) return false;
  XReply<xcb_get_selection_owner_reply_t> owner(
      xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, atom->atom), nullptr));
  const xcb_setup_t* setup = xcb_get_setup(c);
  return owner && owner->owner != XCB_NONE &&
         (owner->owner & ~setup->resource_id_mask) == setup->resource_id_base;
}

}  // namespace

bool QtPasteboard::set_text(const std::string& text) {
  QClipboard* clipboard = QGuiApplication::clipboard();
  if (!clipboard) return false;
  // Qt offers text/plain as UTF8_STRING, STRING and TEXT; programs that ask
  // for the charset by name get the same bytes.
  auto* mime = new QMimeData;
  mime->setText(QString::fromStdString(text));
  mime->setData(QStringLiteral("text/plain;charset=utf-8"), QByteArray(text.data(), static_cast<qsizetype>(text.size())));
  clipboard->setMimeData(mime);
  return clipboard_taken();
}

bool QtPasteboard::set_png(std::string png) {
  QClipboard* clipboard = QGuiApplication::clipboard();
  if (!clipboard) return false;
  auto* mime = new QMimeData;
  mime->setData(QStringLiteral("image/png"), QByteArray(png.data(), static_cast<qsizetype>(png.size())));
  clipboard->setMimeData(mime);
  return clipboard_taken();
}

}  // namespace kv
