// The certificate check, with GnuTLS (libcups' own TLS library here).
#include "os_actions/tls_trust.h"

#include <arpa/inet.h>
#include <gnutls/gnutls.h>
#include <gnutls/x509.h>

#include <cstring>
#include <memory>
#include <vector>

namespace os_actions::printing {

namespace {

// Lets a unique_ptr free a libcups credentials array with httpFreeCredentials on every return path
// of certificate_trusted.
struct CredentialsFree {
  void operator()(cups_array_t* c) const { httpFreeCredentials(c); }
};
using Credentials = std::unique_ptr<cups_array_t, CredentialsFree>;

// Each certificate is pushed here right after gnutls_x509_crt_init, before its import, so one
// whose import fails is still deinitialised by this destructor.
struct Certificates {
  std::vector<gnutls_x509_crt_t> chain;
  ~Certificates() {
    for (auto c : chain) gnutls_x509_crt_deinit(c);
  }
};

struct TrustList {
  gnutls_x509_trust_list_t list = nullptr;
  ~TrustList() {
    if (list) gnutls_x509_trust_list_deinit(list, 1);
  }
};

// Compares only the first credential of each array, byte for byte; an empty array on either side
// gives false, so an empty stored list never counts as a match.
bool same_first_certificate(cups_array_t* a, cups_array_t* b) {
  const auto* x = static_cast<http_credential_t*>(cupsArrayFirst(a));
  const auto* y = static_cast<http_credential_t*>(cupsArrayFirst(b));
  return x && y && x->datalen == y->datalen && std::memcmp(x->data, y->data, x->datalen) == 0;
}

// An IPv4 literal is matched against the certificate's IP addresses using 4 bytes; an IPv6 literal
// such as "fe80::1%eth0" first loses its zone suffix ("fe80::1"), because inet_pton does not
// accept it; any other host is checked as a DNS name.
bool names_host(gnutls_x509_crt_t certificate, const std::string& host) {
  unsigned char address[16];
  if (inet_pton(AF_INET, host.c_str(), address) == 1) {
    const gnutls_datum_t ip{address, 4};
    return gnutls_x509_crt_check_ip(certificate, ip.data, ip.size, 0) != 0;
  }
  const std::string bare = host.substr(0, host.find('%'));
  if (inet_pton(AF_INET6, bare.c_str(), address) == 1)
    return gnutls_x509_crt_check_ip(certificate, address, 16, 0) != 0;
  return gnutls_x509_crt_check_hostname2(certificate, host.c_str(), 0) != 0;
}

}  // namespace

bool certificate_trusted(http_t* http, const std::string& host, std::string& why) {
  cups_array_t* raw = nullptr;
  if (httpCopyCredentials(http, &raw) != 0 || !raw) {
    why = "the printer showed no certificate";
    return false;
  }
  const Credentials shown(raw);

  // What the user's print system accepted for this host before.
  cups_array_t* stored_raw = nullptr;
  // A stored certificate equal to the shown one is accepted at once, with no authority or name
  // check; without a match, or with nothing stored, the full check follows.
  if (httpLoadCredentials(nullptr, &stored_raw, host.c_str()) == 0 && stored_raw) {
    const Credentials stored(stored_raw);
    if (same_first_certificate(shown.get(), stored.get())) return true;
  }

  Certificates certificates;
  for (auto* c = static_cast<http_credential_t*>(cupsArrayFirst(shown.get())); c;
       c = static_cast<http_credential_t*>(cupsArrayNext(shown.get()))) {
    gnutls_x509_crt_t certificate = nullptr;
    // A failed init stops the loop and keeps the shorter chain; if the very first init fails, the
    // chain is empty and the check below refuses it.
    if (gnutls_x509_crt_init(&certificate) < 0) break;
    certificates.chain.push_back(certificate);
    const gnutls_datum_t der{static_cast<unsigned char*>(c->data), static_cast<unsigned>(c->datalen)};
    if (gnutls_x509_crt_import(certificate, &der, GNUTLS_X509_FMT_DER) < 0) {
      why = "the printer's certificate cannot be read";
      return false;
    }
  }
  if (certificates.chain.empty()) {
    why = "the printer showed no certificate";
    return false;
  }
  TrustList trust;
  if (gnutls_x509_trust_list_init(&trust.list, 0) < 0 ||
      gnutls_x509_trust_list_add_system_trust(trust.list, 0, 0) < 0) {
    why = "the system's certificate authorities cannot be read";
    return false;
  }
  unsigned status = 0;
  // A negative return and any nonzero status flag both mean refusal.
  if (gnutls_x509_trust_list_verify_crt(trust.list, certificates.chain.data(),
                                        static_cast<unsigned>(certificates.chain.size()), 0, &status, nullptr) < 0 ||
      status != 0) {
    why = "the certificate is not signed by an authority this machine trusts";
    return false;
  }
  // The name is checked only on chain.front(), the first certificate the printer showed.
  if (!names_host(certificates.chain.front(), host)) {
    why = "the certificate names another host";
    return false;
  }
  return true;
}

}  // namespace os_actions::printing
