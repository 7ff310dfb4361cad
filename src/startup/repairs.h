// Fixed repairs of the delivered library, run by the start-up checks. Each tests the data first
// and returns at once when the repair is already made; none keeps a flag of its own.
#pragma once

#include <string>

#include "common/env.h"

namespace tessarine::startup {

// Paragraph ids, sections and writers (paragraph_repairs.cpp).
void fixlinkpar(common::Env& env);
void fixsumm(common::Env& env);
void fixec(common::Env& env);
void fixmiss(common::Env& env);

// Links to outside sites (link_repairs.cpp).
void fixgw(common::Env& env);
void fixmaps(common::Env& env);
void fixewtn(common::Env& env);
std::string passage_address(common::Env& env, long long gateway, long long chapter, int version);
std::string map_page_address(common::Env& env, const std::string& mapkey);
std::string map_picture_address(common::Env& env, const std::string& mapkey);
// A link written back with "mp3" as its last three characters; an empty link stays empty.
std::string audio_link(const std::string& link1);

// Removals and flags (writing_repairs.cpp).
void fixaudio(common::Env& env);
void fixnrsv2(common::Env& env);

// Corrected ASV rows (asvfix.cpp).
void asvfix(common::Env& env);

// Canon-law contents (fixcan1.cpp).
void fixcan1(common::Env& env);

}  // namespace tessarine::startup
