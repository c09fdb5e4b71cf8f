// A stand-in for the desktop's portal on a private session bus, written
// from the portal's documented interfaces: it owns
// org.freedesktop.portal.Desktop and serves GlobalShortcuts (version 1:
// CreateSession, BindShortcuts, the Activated signal, sessions' Close) and
// Screenshot, each answering through a Request object's Response signal
// sent to the caller. A line per call goes to standard output. Tests steer
// it through org.kestrovin.test.FakePortal on /org/kestrovin/test:
// Activate(o session, s shortcut) sends Activated as a press would;
// SetScreenshotAnswer(u code, s uri) sets the Response of later
// Screenshot calls.
#include <systemd/sd-bus.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

// Object path of the portal: the interfaces are served here, and request and session handles are
// made under it.
constexpr const char* kRoot = "/org/freedesktop/portal/desktop";

// State shared by the handlers, which all run on the one thread of main's loop.
struct Fake {
  sd_bus* bus = nullptr;
  // Filled by CreateSession and emptied by Close; Activate sends only to sessions found here.
  std::map<std::string, std::string> session_owner;  // session handle → its client
  // Until SetScreenshotAnswer is called, Screenshot answers with code 0 and an empty uri.
  uint32_t screenshot_code = 0;
  std::string screenshot_uri;
};

Fake fake;

// Flushes after each line so a test reading the output through a pipe sees it at once, not when
// the buffer fills.
void say(const std::string& line) {
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}

// "/org/freedesktop/portal/desktop/<kind>/<sender>/<token>", sender's ':'
// dropped and dots made underscores.
std::string handle(const char* kind, const char* sender, const std::string& token) {
  // Example: kind "request", sender ":1.42", token "t7" give
  // /org/freedesktop/portal/desktop/request/1_42/t7; a null sender reads as empty.
  std::string s = sender ? sender : "";
  if (!s.empty() && s[0] == ':') s.erase(0, 1);
  for (char& c : s) c = c == '.' ? '_' : c;
  return std::string(kRoot) + "/" + kind + "/" + s + "/" + token;
}

// Reads an a{sv} of strings and booleans into text ("1"/"0" for booleans).
int read_dict(sd_bus_message* m, std::map<std::string, std::string>& out) {
  int r = sd_bus_message_enter_container(m, 'a', "{sv}");
  if (r < 0) return r;
  // Each entry is entered, its key read, its value read or skipped, then left; entering returns 0
  // after the last entry, which ends the loop.
  while ((r = sd_bus_message_enter_container(m, 'e', "sv")) > 0) {
    const char* key = nullptr;
    if ((r = sd_bus_message_read(m, "s", &key)) < 0) return r;
    char type = 0;
    const char* contents = nullptr;
    if ((r = sd_bus_message_peek_type(m, &type, &contents)) < 0) return r;
    if (contents && std::string(contents) == "s") {
      const char* v = nullptr;
      if ((r = sd_bus_message_read(m, "v", "s", &v)) < 0) return r;
      out[key] = v ? v : "";
    } else if (contents && std::string(contents) == "b") {
      int v = 0;
      if ((r = sd_bus_message_read(m, "v", "b", &v)) < 0) return r;
      out[key] = v ? "1" : "0";
    } else if ((r = sd_bus_message_skip(m, "v")) < 0) {
      return r;
    }
    if ((r = sd_bus_message_exit_container(m)) < 0) return r;
  }
  // A failure entering an entry ends the loop with r below zero and is passed on.
  if (r < 0) return r;
  return sd_bus_message_exit_container(m);
}

// Sends Response(code, results) on `request` to `client`; `fill` appends
// the results' entries.
void respond(const std::string& request, const char* client, uint32_t code,
             const std::function<void(sd_bus_message*)>& fill) {
  sd_bus_message* s = nullptr;
  // If the signal cannot be made, the caller gets no Response.
  if (sd_bus_message_new_signal(fake.bus, &s, request.c_str(), "org.freedesktop.portal.Request", "Response") < 0)
    return;
  // Addressed to the client alone, as a unicast signal.
  sd_bus_message_set_destination(s, client);
  sd_bus_message_append(s, "u", code);
  // fill appends dict entries inside this a{sv} and must close every container it opens.
  sd_bus_message_open_container(s, 'a', "{sv}");
  fill(s);
  sd_bus_message_close_container(s);
  sd_bus_send(fake.bus, s, nullptr);
  sd_bus_message_unref(s);
}

// Replies with the request path at once, then sends Response carrying the session handle on that
// request.
int create_session(sd_bus_message* m, void*, sd_bus_error*) {
  std::map<std::string, std::string> options;
  if (read_dict(m, options) < 0) return sd_bus_reply_method_errorf(m, SD_BUS_ERROR_INVALID_ARGS, "bad options");
  const char* sender = sd_bus_message_get_sender(m);
  const std::string request = handle("request", sender, options["handle_token"]);
  const std::string session = handle("session", sender, options["session_handle_token"]);
  // Remembers who made the session so Activate can address Activated to it.
  fake.session_owner[session] = sender;
  say("CreateSession\t" + session);
  // The reply goes out before the Response signal, so the caller has the request path before the
  // answer on it arrives.
  sd_bus_reply_method_return(m, "o", request.c_str());
  respond(request, sender, 0, [&](sd_bus_message* s) {
    // A string, as the portal's documentation says it stays.
    sd_bus_message_append(s, "{sv}", "session_handle", "s", session.c_str());
  });
  // A positive return tells sd-bus the call was handled.
  return 1;
}

// Reads the session, the shortcut array, the parent window and the options in the method's order;
// a failed read returns -EINVAL, which sd-bus sends back as an error.
int bind_shortcuts(sd_bus_message* m, void*, sd_bus_error*) {
  const char* session = nullptr;
  if (sd_bus_message_read(m, "o", &session) < 0) return -EINVAL;
  struct Shortcut {
    std::string id;
    std::map<std::string, std::string> info;
  };
  std::vector<Shortcut> shortcuts;
  int r = sd_bus_message_enter_container(m, 'a', "(sa{sv})");
  // Each record is a shortcut id and its dict; entering returns 0 after the last one.
  while (r >= 0 && (r = sd_bus_message_enter_container(m, 'r', "sa{sv}")) > 0) {
    const char* id = nullptr;
    Shortcut s;
    if (sd_bus_message_read(m, "s", &id) < 0 || read_dict(m, s.info) < 0) return -EINVAL;
    s.id = id;
    shortcuts.push_back(s);
    sd_bus_message_exit_container(m);
  }
  sd_bus_message_exit_container(m);
  const char* parent = nullptr;
  std::map<std::string, std::string> options;
  if (sd_bus_message_read(m, "s", &parent) < 0 || read_dict(m, options) < 0) return -EINVAL;
  const char* sender = sd_bus_message_get_sender(m);
  const std::string request = handle("request", sender, options["handle_token"]);
  // One line per shortcut, with an empty preferred trigger when none was given.
  for (const Shortcut& s : shortcuts)
    say("BindShortcuts\t" + std::string(session) + "\t" + s.id + "\tdescription=" + s.info.at("description") +
        "\tpreferred_trigger=" + (s.info.count("preferred_trigger") ? s.info.at("preferred_trigger") : ""));
  sd_bus_reply_method_return(m, "o", request.c_str());
  // The results hold one entry, "shortcuts": a variant of the same a(sa{sv}) shape, each
  // description echoed and given a fixed trigger description.
  respond(request, sender, 0, [&](sd_bus_message* s) {
    sd_bus_message_open_container(s, 'e', "sv");
    sd_bus_message_append(s, "s", "shortcuts");
    sd_bus_message_open_container(s, 'v', "a(sa{sv})");
    sd_bus_message_open_container(s, 'a', "(sa{sv})");
    for (const Shortcut& sc : shortcuts) {
      sd_bus_message_open_container(s, 'r', "sa{sv}");
      sd_bus_message_append(s, "s", sc.id.c_str());
      sd_bus_message_append(s, "a{sv}", 2, "description", "s", sc.info.at("description").c_str(),
                            "trigger_description", "s", "Press it");
      sd_bus_message_close_container(s);
    }
    // Closes, in order, the array, the variant and the dict entry opened above the loop.
    sd_bus_message_close_container(s);
    sd_bus_message_close_container(s);
    sd_bus_message_close_container(s);
  });
  return 1;
}

int screenshot(sd_bus_message* m, void*, sd_bus_error*) {
  const char* parent = nullptr;
  std::map<std::string, std::string> options;
  if (sd_bus_message_read(m, "s", &parent) < 0 || read_dict(m, options) < 0) return -EINVAL;
  const char* sender = sd_bus_message_get_sender(m);
  const std::string request = handle("request", sender, options["handle_token"]);
  say("Screenshot\tinteractive=" + (options.count("interactive") ? options["interactive"] : "") + "\t" + request);
  sd_bus_reply_method_return(m, "o", request.c_str());
  const std::string uri = fake.screenshot_uri;
  respond(request, sender, fake.screenshot_code, [&](sd_bus_message* s) {
    // A nonzero code sends an empty results dict, with no uri.
    if (fake.screenshot_code == 0) sd_bus_message_append(s, "{sv}", "uri", "s", uri.c_str());
  });
  return 1;
}

// Getter of the constant version property of both portal interfaces: always 1.
int version_1(sd_bus*, const char*, const char*, const char*, sd_bus_message* reply, void*, sd_bus_error*) {
  return sd_bus_message_append(reply, "u", 1u);
}

// Close on a session or a request.
int close_object(sd_bus_message* m, void*, sd_bus_error*) {
  // Returning 0 leaves other calls on these paths unhandled, so sd-bus answers them itself.
  if (!sd_bus_message_is_method_call(m, nullptr, "Close")) return 0;
  const std::string path = sd_bus_message_get_path(m);
  say((sd_bus_message_is_method_call(m, "org.freedesktop.portal.Session", "Close") ? "SessionClose\t"
                                                                                    : "RequestClose\t") +
      path);
  // Erasing a request path finds nothing and changes nothing; a closed session can no longer be
  // activated.
  fake.session_owner.erase(path);
  return sd_bus_reply_method_return(m, "");
}

int activate(sd_bus_message* m, void*, sd_bus_error*) {
  const char* session = nullptr;
  const char* shortcut = nullptr;
  if (sd_bus_message_read(m, "os", &session, &shortcut) < 0) return -EINVAL;
  auto owner = fake.session_owner.find(session);
  if (owner == fake.session_owner.end())
    return sd_bus_reply_method_errorf(m, SD_BUS_ERROR_INVALID_ARGS, "no such session");
  sd_bus_message* s = nullptr;
  // Activated comes from the portal's root path and goes only to the session's owner, with a fixed
  // timestamp and an empty options dict.
  sd_bus_message_new_signal(fake.bus, &s, kRoot, "org.freedesktop.portal.GlobalShortcuts", "Activated");
  sd_bus_message_set_destination(s, owner->second.c_str());
  sd_bus_message_append(s, "ost", session, shortcut, uint64_t(1234));
  sd_bus_message_append(s, "a{sv}", 0);
  sd_bus_send(fake.bus, s, nullptr);
  sd_bus_message_unref(s);
  say(std::string("Activated\t") + session + "\t" + shortcut);
  return sd_bus_reply_method_return(m, "");
}

int set_screenshot_answer(sd_bus_message* m, void*, sd_bus_error*) {
  const char* uri = nullptr;
  // The code read here applies to every later Screenshot call until the next SetScreenshotAnswer.
  if (sd_bus_message_read(m, "us", &fake.screenshot_code, &uri) < 0) return -EINVAL;
  fake.screenshot_uri = uri ? uri : "";
  return sd_bus_reply_method_return(m, "");
}

// GlobalShortcuts: a version property, two methods that each return a request path, and the
// Activated signal.
const sd_bus_vtable kShortcuts[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_PROPERTY("version", "u", version_1, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_METHOD("CreateSession", "a{sv}", "o", create_session, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("BindShortcuts", "oa(sa{sv})sa{sv}", "o", bind_shortcuts, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_SIGNAL("Activated", "osta{sv}", 0),
    SD_BUS_VTABLE_END};

const sd_bus_vtable kScreenshot[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_PROPERTY("version", "u", version_1, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_METHOD("Screenshot", "sa{sv}", "o", screenshot, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_VTABLE_END};

// The control interface the tests call, on its own path, apart from the portal's interfaces.
const sd_bus_vtable kTest[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_METHOD("Activate", "os", "", activate, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("SetScreenshotAnswer", "us", "", set_screenshot_answer, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_VTABLE_END};

}  // namespace

int main() {
  if (sd_bus_open_user(&fake.bus) < 0) {
    std::fprintf(stderr, "fake portal: no session bus\n");
    return 1;
  }
  // Handlers are registered before the name is requested, so no call can reach the name before
  // they exist.
  sd_bus_add_object_vtable(fake.bus, nullptr, kRoot, "org.freedesktop.portal.GlobalShortcuts", kShortcuts, nullptr);
  sd_bus_add_object_vtable(fake.bus, nullptr, kRoot, "org.freedesktop.portal.Screenshot", kScreenshot, nullptr);
  sd_bus_add_object_vtable(fake.bus, nullptr, "/org/kestrovin/test", "org.kestrovin.test.FakePortal", kTest, nullptr);
  // Fallbacks catch Close on every path under these prefixes, because session and request paths
  // are made per call.
  sd_bus_add_fallback(fake.bus, nullptr, (std::string(kRoot) + "/session").c_str(), close_object, nullptr);
  sd_bus_add_fallback(fake.bus, nullptr, (std::string(kRoot) + "/request").c_str(), close_object, nullptr);
  if (sd_bus_request_name(fake.bus, "org.freedesktop.portal.Desktop", 0) < 0) {
    std::fprintf(stderr, "fake portal: the name is taken\n");
    return 1;
  }
  // Printed once the name is owned; a test can wait for this line before calling the portal.
  say("ready");
  for (;;) {
    int r = sd_bus_process(fake.bus, nullptr);
    if (r < 0) break;
    // Processes until nothing is left, then blocks with no timeout until the bus has more; an
    // interrupted wait is retried.
    if (r > 0) continue;
    r = sd_bus_wait(fake.bus, UINT64_MAX);
    if (r < 0 && r != -EINTR) break;
  }
  sd_bus_flush_close_unref(fake.bus);
  return 0;
}
