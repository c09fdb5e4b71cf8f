// The names a call to the desktop's portal is made of, as its documentation
// fixes them: where a request or a session answers, the tokens that choose
// those paths, and the file a screenshot's URI names.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kv {

inline constexpr const char* kPortalService = "org.freedesktop.portal.Desktop";
inline constexpr const char* kPortalPath = "/org/freedesktop/portal/desktop";

// A connection's unique name as handle paths hold it: ":1.42" gives "1_42".
std::string portal_sender_element(std::string_view unique_name);
// The path of the Request object of a call made with this handle_token.
std::string portal_request_path(std::string_view unique_name, std::string_view token);
// The path of a session made with this session_handle_token.
std::string portal_session_path(std::string_view unique_name, std::string_view token);
// A token no other call of this process has had and no one can guess:
// "kestrovin_", a number and random hex digits (an object path element).
std::string portal_token();

// The local file a "file:" URI names, its percent escapes decoded; none for
// another scheme, a host other than "localhost", a path that is not
// absolute, a broken escape or one that decodes to a NUL.
std::optional<std::string> file_path_of_uri(std::string_view uri);

// Whether `path` lies inside one of `temporary_folders` (absolute paths,
// such as "/tmp"): where a portal puts the copy it made for one request.
// A path with "." or ".." elements, or the folder itself, never does.
bool is_in_temporary_folder(std::string_view path, const std::vector<std::string>& temporary_folders);

}  // namespace kv
