// The links' descriptors: one per code, found by code and by keyword, and
// what the settings' check reads from them.
#include "engine/links/QVRLinkDescriptor.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "engine/links/QVRLinkFunc.h"
#include "engine/settings/QVREnumText.h"

namespace QVR {
namespace {

TEST(LinkDescriptor, OnePerCodeFoundByCodeAndByKeyword) {
  std::set<std::string_view> keywords;
  int code = 0;
  for (const LinkDescriptor& link : LinkDescriptors()) {
    EXPECT_EQ(static_cast<int>(link.fType), code) << link.fKeyword;
    EXPECT_EQ(FindLink(link.fType), &link) << link.fKeyword;
    EXPECT_EQ(FindLinkByKeyword(link.fKeyword), &link) << link.fKeyword;
    EXPECT_TRUE(keywords.insert(link.fKeyword).second) << "keyword given twice: " << link.fKeyword;
    EXPECT_FALSE(link.fPermitted.IsEmpty()) << link.fKeyword;
    EXPECT_NE(CreateLinkFunc(link.fType, 0.5), nullptr) << link.fKeyword;
    EXPECT_EQ(DisplayText(link.fType), link.fDisplayName) << link.fKeyword;
    // The cumulative links are exactly those of the ordinal multinomial.
    EXPECT_EQ(IsCumulativeLink(link.fType), link.fPermitted.Contains(DistributionType::OrdinalMultinomial))
        << link.fKeyword;
    ++code;
  }
  EXPECT_EQ(code, 15);

  // Outside the codes: no descriptor, no link, no text.
  for (const int outside : {-1, 15}) {
    const auto type = static_cast<LinkType>(outside);
    EXPECT_EQ(FindLink(type), nullptr) << outside;
    EXPECT_EQ(CreateLinkFunc(type, 1.0), nullptr) << outside;
    EXPECT_EQ(DisplayText(type), "") << outside;
    EXPECT_FALSE(IsCumulativeLink(type)) << outside;
  }
  // Keywords are matched whole and as written: the parser has already
  // expanded an abbreviation and upper-cased the word.
  for (const char* word : {"", "LOGI", "logit", "CAUCHIT", "POWER(1)"}) {
    EXPECT_EQ(FindLinkByKeyword(word), nullptr) << word;
  }
}

TEST(LinkDescriptor, DistributionSet) {
  constexpr DistributionSet empty;
  constexpr DistributionSet some{DistributionType::Normal, DistributionType::Tweedie};
  EXPECT_TRUE(empty.IsEmpty());
  EXPECT_FALSE(some.IsEmpty());
  for (int d = 0; d < 8; ++d) {
    const auto dist = static_cast<DistributionType>(d);
    EXPECT_FALSE(empty.Contains(dist)) << d;
    EXPECT_EQ(some.Contains(dist), dist == DistributionType::Normal || dist == DistributionType::Tweedie) << d;
  }
}

} // namespace
} // namespace QVR
