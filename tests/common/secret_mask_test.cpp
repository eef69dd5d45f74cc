// The outdial password's mask: whole occurrences in any letter case, overlapping ones
// included, and a beginning of it at the end of text that may go on.
#include "common/secret_mask.h"

#include <gtest/gtest.h>

namespace rv {
namespace {

struct MaskCase {
  const char* text;
  const char* secret;
  const char* masked;
};

TEST(SecretMask, WholeOccurrencesInAnyLetterCase) {
  for (const MaskCase& c : {
           MaskCase{"\r\nDISCONNECTED 00:01:05\r\n@", "E", "\r\nDISCONNECTED 00:01:05\r\n@"},
           MaskCase{"E\r\nINVALID PASSWORD", "E", "*\r\nINVALID PASSWORD"},
           MaskCase{"e\r\nINVALID", "E", "*\r\nINVALID"},
           MaskCase{"secret\r\nILCHI REFUSED", "SECRET", "******\r\nILCHI REFUSED"},
           MaskCase{"SeCrEt", "SECRET", "******"},
           MaskCase{"SECRETS", "SECRET", "SECRETS"},    // a longer word
           MaskCase{"XSECRET", "SECRET", "XSECRET"},    // glued on the left
           MaskCase{"1SECRET", "SECRET", "1SECRET"},    // a digit glues as well
           MaskCase{"=SECRET,", "SECRET", "=******,"},  // other bytes do not
           MaskCase{"SECRET SECRET", "SECRET", "****** ******"},
           MaskCase{"A-A-A", "A-A", "*****"},           // overlapping occurrences
           MaskCase{"AB**", "B**", "AB**"},             // glued on the left only
           MaskCase{"A ***x", "***", "A ***x"},         // the mask character itself
           MaskCase{"A **** B", "***", "A **** B"},     // (a longer run shows no less)
           MaskCase{"-X1", "-X", "-X1"},                // glued on the right
           MaskCase{"A-X", "-X", "A**"},                // no letter at the start to glue
           MaskCase{"\r\nSEC", "SECRET", "\r\n***"},    // its beginning, at the end
           MaskCase{"\r\nXSEC", "SECRET", "\r\nXSEC"},  // not at a word's start
           MaskCase{"\r\nSECX", "SECRET", "\r\nSECX"},  // not its beginning
           MaskCase{"", "SECRET", ""},
           MaskCase{"ANY TEXT", "", "ANY TEXT"},
       }) {
    EXPECT_EQ(mask_secret(c.text, c.secret), c.masked) << c.text << " / " << c.secret;
  }
}

// While text may go on, a byte is settled once nothing after it can change its flag.
TEST(SecretMask, SettledBytesDoNotDependOnWhatFollows) {
  struct SettleCase {
    const char* text;
    std::size_t settled;
  };
  for (const SettleCase& c : {
           SettleCase{"HELLO ", 6},   // no word that may become the password
           SettleCase{"HELLO S", 6},  // S may begin it
           SettleCase{"HELLO SECRE", 6},
           SettleCase{"HELLO SECRET", 6},  // whole unless a letter comes next
           SettleCase{"HELLO SECRET\r", 13},
           SettleCase{"HELLO XS", 8},  // glued: never the password
           SettleCase{"SECRET", 0},
       }) {
    const SecretScan open = scan_secret(c.text, "SECRET", false);
    EXPECT_EQ(open.settled, c.settled) << c.text;
    const SecretScan ended = scan_secret(c.text, "SECRET", true);
    EXPECT_EQ(ended.settled, std::string_view(c.text).size()) << c.text;
    for (std::size_t i = 0; i < open.settled; ++i)
      EXPECT_EQ(open.masked[i], ended.masked[i]) << c.text << " at " << i;
  }
}

}  // namespace
}  // namespace rv
