// The exporter's text work: a verse's markup to its text, and a dictionary entry to its fields.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "osis_text.h"

namespace tessarine::sword_text {
namespace {

// The divine name in capitals however deep it is marked, a possessive after it in its own case.
TEST(SwordText, DivineNameInCapitalsKeepsThePossessive) {
  struct Case {
    const char* raw;
    const char* plain;  // Windows-1252
  };
  const std::vector<Case> cases = {
      // Exodus 9:29, Psalm 24:1: the possessive inside the mark.
      {"the earth <transChange type=\"added\">is</transChange> the <divineName><w lemma=\"strong:H3068\">LORD\xE2\x80\x99s</w></divineName>.",
       "the earth is the LORD\x92s."},
      {"<divineName>Lord&apos;s</divineName> passover", "LORD's passover"},
      {"<divineName><w lemma=\"strong:H3068\">Lord</w></divineName>\xE2\x80\x99s house", "LORD\x92s house"},
      // The name inside the words the translators supplied (Numbers 23:15 and the others).
      {"while I meet <transChange type=\"added\"><seg><divineName>Lord</divineName></seg></transChange> yonder.",
       "while I meet LORD yonder."},
      // Psalm 68:4.
      {"by his name <divineName><w lemma=\"strong:H3050\">Jah</w></divineName>, and rejoice", "by his name JAH, and rejoice"},
      // The name opened by a stray "\nd " marker (2 Samuel 21:7, Exodus 6:3 and others).
      {"because of the \\nd <w lemma=\"strong:H3068\">LORD\xE2\x80\x99s</w></divineName> oath", "because of the LORD\x92s oath"},
      {"by my name \\nd <w>Jehovah</w></divineName> was I not known", "by my name JEHOVAH was I not known"},
      // Outside the mark nothing changes.
      {"the <w lemma=\"strong:H136\">Lord</w>\xE2\x80\x99s servant", "the Lord\x92s servant"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.raw);
    EXPECT_EQ(render_osis(c.raw).plain, c.plain);
  }
}

// Transliterations lose their markup and keep the letters Windows-1252 lacks as character
// references; the Hebrew headword is kept in its letters, the Greek one in Beta code.
TEST(SwordText, DictionaryEntryFields) {
  const LexEntry jehovah = parse_lexicon_entry(
      "<entryFree n=\"3068\"> <orth>\xD7\x99\xD7\x94\xD7\x95\xD7\x94</orth><lb/> <orth rend=\"bold\" "
      "type=\"trans\">y<hi rend=\"super\">e</hi>h\xC3\xB4v\xC3\xA2h</orth> <def>(the) <hi>self Existent</hi>: - "
      "Jehovah, the Lord.</def></entryFree>",
      true);
  EXPECT_EQ(jehovah.number, 3068);
  EXPECT_EQ(jehovah.word, "yeh\xF4v\xE2h");
  EXPECT_EQ(jehovah.word_page, "yeh\xF4v\xE2h");
  EXPECT_EQ(jehovah.lemma, "&#1497;&#1492;&#1493;&#1492;");

  const LexEntry tend = parse_lexicon_entry(
      "<entryFree n=\"7462\"> <orth>\xD7\xA8\xD7\xA2\xD7\x94 \xD7\xA8\xD7\xA2</orth><lb/> <orth rend=\"bold\" "
      "type=\"trans\">r\xC3\xA2\xE2\x80\x9B\xC3\xA2h</orth> <def>to tend: - feed.</def></entryFree>",
      true);
  EXPECT_EQ(tend.word_page, "r\xE2&#8219;\xE2h");
  EXPECT_EQ(tend.word, "r\xE2?\xE2h");  // the dictionary's own table keeps the old form
  EXPECT_EQ(tend.lemma, "&#1512;&#1506;&#1492;");  // the first spelling alone

  const LexEntry god = parse_lexicon_entry(
      "<entryFree n=\"02316\"> <orth>\xCE\xB8\xCE\xB5\xCF\x8C\xCF\x82</orth> <orth type=\"writing\">QEO/S</orth> "
      "<orth rend=\"bold\" type=\"trans\">the\xC3\xB3s</orth> <def>a deity:--God, god.</def></entryFree>",
      false);
  EXPECT_EQ(god.number, 2316);
  EXPECT_EQ(god.lemma, "QEO/S");
  EXPECT_EQ(god.word_page, "the\xF3s");
}

}  // namespace
}  // namespace tessarine::sword_text
