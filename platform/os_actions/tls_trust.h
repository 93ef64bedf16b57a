// Whether this machine trusts the certificate a printer showed over TLS:
// one that chains to a certificate authority the system trusts and names
// the host, or exactly the one the user's print system accepted for this
// host before. libcups itself trusts any certificate on first use; a
// printer must not be added on that alone.
#pragma once

#include <cups/cups.h>

#include <string>

namespace os_actions::printing {

// `http`: a connection over TLS; `host`: the name or address it was asked
// by. False with `why` filled in when the certificate is not trusted.
bool certificate_trusted(http_t* http, const std::string& host, std::string& why);

}  // namespace os_actions::printing
