#include "engine/address.h"

#include <gtest/gtest.h>

#include "engine/trust.h"
#include "platform/text.h"

namespace varnet {
namespace {

constexpr char16_t kBase[] = u"http://127.0.0.1:18080/";

TEST(PortalAddress, PagesUnderTheBaseUrlAreThePortals) {
  for (const char16_t* address : {
           u"http://127.0.0.1:18080/",
           u"http://127.0.0.1:18080/login.jsp",
           u"http://127.0.0.1:18080/game/list.jsp?x=1#top",
           u"HTTP://127.0.0.1:18080/login.jsp",  // scheme and host are case-insensitive
           u"http://127.0.0.1:018080/login.jsp",
       })
    EXPECT_TRUE(isPortalAddress(address, kBase)) << toUtf8(address);
}

// Neither under the portal nor of its origin: no bridge, and not loaded in a client view.
TEST(PortalAddress, AddressesThatOnlyContainOrResembleTheBaseAreNot) {
  const TrustedOrigins trust(kBase, {});
  for (const char16_t* address : {
           u"http://evil.test/?next=http://127.0.0.1:18080/login.jsp",
           u"http://evil.test/http://127.0.0.1:18080/",
           u"http://127.0.0.1:18080@evil.test/login.jsp",  // the portal as a user name
           u"http://127.0.0.1:180800/login.jsp",
           u"http://127.0.0.1:1808/login.jsp",
           u"http://127.0.0.1.evil.test:18080/login.jsp",
           u"http://127.0.0.10:18080/login.jsp",
           u"https://127.0.0.1:18080/login.jsp",
           u"http://localhost:18080/login.jsp",
           u"http://127.0.0.1/login.jsp",
           u"http://127.0.0.1:18080\\@evil.test/",
           u"file:///tmp/http://127.0.0.1:18080/",
           u"about:blank",
           u"",
           u"127.0.0.1:18080/login.jsp",
       }) {
    EXPECT_FALSE(isPortalAddress(address, kBase)) << toUtf8(address);
    EXPECT_FALSE(trust.isTrusted(address)) << toUtf8(address);
  }
}

TEST(PortalAddress, TheBasePathMustBeAPrefixOfThePath) {
  constexpr char16_t base[] = u"http://portal.test:8080/web/";
  EXPECT_TRUE(isPortalAddress(u"http://portal.test:8080/web/login.jsp", base));
  EXPECT_TRUE(isPortalAddress(u"http://PORTAL.test:8080/web/", base));
  EXPECT_FALSE(isPortalAddress(u"http://portal.test:8080/webx/login.jsp", base));
  EXPECT_FALSE(isPortalAddress(u"http://portal.test:8080/Web/login.jsp", base));
  EXPECT_FALSE(isPortalAddress(u"http://portal.test:8080/other/?/web/", base));
  EXPECT_FALSE(isPortalAddress(u"http://portal.test:8080/web", base));
  // A default port is the same whether written or not.
  EXPECT_TRUE(isPortalAddress(u"http://portal.test/x", u"http://portal.test:80/"));
  EXPECT_TRUE(isPortalAddress(u"http://portal.test:80/x", u"http://portal.test/"));
}

}  // namespace
}  // namespace varnet
