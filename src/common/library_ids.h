// Fixed ids of the delivered library that the code names. Each routine that uses one says why.
#pragma once

namespace tessarine::common::ids {

// Writings.
inline constexpr long long kRsv = 729;           // target of scripture links
inline constexpr long long kCatechism = 806;
inline constexpr long long kNiv = 807;
inline constexpr long long kNasb = 809;
inline constexpr long long kKjv = 811;
inline constexpr long long kEsv = 812;
inline constexpr long long kNrsv = 813;
inline constexpr long long kWeb = 814;
inline constexpr long long kYoungs = 815;
inline constexpr long long kMovedWriting = 816;  // the writing whose summary section moves
inline constexpr long long kLinkedPapalDocument = 1070;
inline constexpr long long kCanonLaw = 1371;
inline constexpr long long kNab = 3649;
inline constexpr long long kDouay = 3650;
inline constexpr long long kEncyclopedia = 3663;
inline constexpr long long kCommentary = 3704;
inline constexpr long long kMass = 3711;
inline constexpr long long kRemovedWriting = 3736;  // removed at start with its sections
inline constexpr long long kAudioCollection = 3737;
inline constexpr long long kGreek = 3758;
inline constexpr long long kVulgate = 3759;
inline constexpr long long kAsv = 3760;
inline constexpr long long kDarby = 3761;
inline constexpr long long kNkjv = 3792;

// Writings and persons the council repair tests.
inline constexpr long long kCouncilTestWriting = 346;
inline constexpr long long kCouncilTestPerson = 58;
// The writing whose title tells whether writings without paragraphs were cleared.
inline constexpr long long kMissingTestWriting = 394;

// Sections.
inline constexpr long long kGatewayTestSection = 5836;   // first NIV section the verse-link repair tests
inline constexpr long long kOldSummarySection = 12174;   // taken out of writing 816
inline constexpr long long kNewSummarySection = 12794;   // where its paragraphs go
inline constexpr long long kCanonTestSection = 32122;    // holds one paragraph once canon law is imported
inline constexpr long long kCanonJoinSection = 32123;    // heading joins begin here

// Id blocks handed out by the repairs.
inline constexpr long long kFirstNumberedParagraph = 430000;  // the first gets this plus 1
inline constexpr long long kCanonParagraphBase = 743480;      // the first canon-law paragraph's id

// Persons from this id on write classics.
inline constexpr long long kFirstClassicsWriter = 553;

}  // namespace tessarine::common::ids
