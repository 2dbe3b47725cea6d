/*
 * Describes the engine's options in one table that serves both UCI and xboard, so an option added
 * there is declared, found and set under each protocol its flags name. A change goes through
 * FindProtocolOption and then SetProtocolOption, which checks the text and brings it into one form
 * before the entry's setter sees it; the setters rely on this and convert without checks of their
 * own. The declaration lines and refusal messages ask the entry's getter for the value at that
 * moment. Remarks for the user, such as a rounded hash size, are collected in notes.
 */
#include "driver/protocol_options.h"

#include <algorithm>
#include <cctype>
#include <iostream>
#include <sstream>

#include "board/epd.h"
#include "book/polyglot.h"
#include "core/settings.h"
#include "driver/options.h"
#include "eval/network.h"
#include "eval/pawn_hash.h"
#include "search/hash.h"
#include "search/iterate.h"
#include "search/strength.h"
#include "search/threads.h"
#include "search/time_control.h"
#include "tablebases/tablebases.h"

bool ponder_option;
int multi_pv_option = 1;
bool show_wdl_option = false;

namespace {

// The table sizes the engine supports, in megabytes (2^17..2^25 entries of 16 bytes).
constexpr int MIN_HASH_MB = 2;
constexpr int MAX_HASH_MB = 512;

// The cast matters: tolower is undefined for negative values, which a plain char can hold for
// bytes above 127.
std::string Lower(std::string s) {
  for (char& c : s) c = (char)std::tolower((unsigned char)c);
  return s;
}

// UCI writes an empty string as "<empty>"; UciOptionLine does the reverse.
std::string Text(const std::string& value) { return value == "<empty>" ? "" : value; }

// For 100 MB the loop reaches 22 bits, since 2^(22-16) = 64 fits, and stops there because
// 2^(23-16) = 128 does not.
void SetHash(const std::string& value, std::vector<std::string>* notes) {
  long long mb = std::stoll(value);
  // The largest table of 2^bits entries that fits in the megabytes given.
  int bits = MIN_HASH_BITS;
  while (bits < MAX_HASH_BITS && (1LL << (bits + 1 - 16)) <= mb) bits++;
  InitHT(bits);
  // The table may come out smaller than asked for, so its real size is read back. That case is
  // reported first; the note on rounding is given only when the table got the bits computed here.
  if (HashTableBits() != bits)
    notes->push_back("Hash: only " + std::to_string(HashMegabytes()) + " MB could be had");
  else if (HashMegabytes() != mb)
    notes->push_back("Hash " + std::to_string(mb) + " MB: the table takes " + std::to_string(HashMegabytes()) +
                     " MB (sizes are powers of two)");
}

// More threads than cores are accepted and only remarked on.
void SetThreads(const std::string& value, std::vector<std::string>* notes) {
  int n = std::stoi(value);
  SetSearchThreads(n, notes);
  if (n > MachineCores())
    notes->push_back("Threads " + std::to_string(n) + " is more than the " + std::to_string(MachineCores()) +
                     " cores of this machine: the threads take turns on them");
}

std::string Check(bool on) { return on ? "true" : "false"; }

// An empty path is the way back to the built-in network. When a file cannot be loaded, the note
// names the network that stays in use, which may be one loaded earlier.
void SetEvalFile(const std::string& value, std::vector<std::string>* notes) {
  std::string path = Text(value);
  std::string why;
  if (path.empty()) UseBuiltInNetwork();
  else if (!LoadNetworkFile(path, &why))
    notes->push_back("EvalFile: " + why + "; the " +
                     (NetworkSource() == "built-in" ? std::string("built-in network") : "network of " + NetworkSource()) +
                     " is kept");
}

// Each entry gives name, kind, protocols, minimum, maximum, unit, getter and setter. A setter gets
// a decimal number within the limits for a spin, exactly "true" or "false" for a check, and
// otherwise the text with "<empty>" already made empty. That is why comparing with "true" is
// enough and std::stoi cannot fail here.
const std::vector<ProtocolOption> options = {
    {"Hash", OPTION_SPIN, FOR_UCI | FOR_XBOARD, MIN_HASH_MB, MAX_HASH_MB, "megabytes",
     [] { return std::to_string(std::max(MIN_HASH_MB, HashMegabytes())); }, SetHash},
    {"Threads", OPTION_SPIN, FOR_UCI | FOR_XBOARD, 1, MAX_SEARCH_THREADS, "threads",
     [] { return std::to_string(SearchThreads()); }, SetThreads},
    {"Ponder", OPTION_CHECK, FOR_UCI, 0, 0, "", [] { return Check(ponder_option); },
     [](const std::string& v, std::vector<std::string>*) { ponder_option = v == "true"; }},
    {"OwnBook", OPTION_CHECK, FOR_UCI | FOR_XBOARD, 0, 0, "", [] { return Check(use_books); },
     [](const std::string& v, std::vector<std::string>*) { use_books = v == "true"; }},
    {"GaviotaTbPath", OPTION_PATH, FOR_UCI | FOR_XBOARD, 0, 0, "", [] { return tb_dir; },
     [](const std::string& v, std::vector<std::string>* notes) {
       tb_dir = v;
       InitTB(tb_dir.c_str(), notes);
     }},
    {"BookDir", OPTION_PATH, FOR_UCI | FOR_XBOARD, 0, 0, "",
     [] { return book_dir.empty() ? std::string(".") : book_dir; },
     [](const std::string& v, std::vector<std::string>* notes) {
       // The own books are reopened first, because SettleDefaultBook asks whether one is open: the
       // new folder may hold a book that replaces the default one, or lack the book that kept it
       // out.
       book_dir = v;
       OpenBooks(notes);
       SettleDefaultBook(DefaultBookPlaces(), notes);
     }},
    // A book found in the standard places is no setting of the user's.
    {"BookFile", OPTION_FILE, FOR_UCI | FOR_XBOARD, 0, 0, "",
     [] { return DefaultBookInUse().empty() ? PolyglotBookName() : std::string(); },
     [](const std::string& v, std::vector<std::string>* notes) {
       // The name has to be stored before SettleDefaultBook runs, which decides by it. Setting an
       // empty name lets a default book come back.
       polyglot_book_file = v;
       OpenPolyglotBook(v, notes);
       SettleDefaultBook(DefaultBookPlaces(), notes);
     }},
    {"Move Overhead", OPTION_SPIN, FOR_UCI | FOR_XBOARD, MOVE_OVERHEAD_MIN, MOVE_OVERHEAD_MAX, "milliseconds",
     [] { return std::to_string(move_overhead_ms); },
     [](const std::string& v, std::vector<std::string>*) { move_overhead_ms = std::stoi(v); }},
    {"MultiPV", OPTION_SPIN, FOR_UCI | FOR_XBOARD, 1, MAX_MULTI_PV, "lines", [] { return std::to_string(multi_pv_option); },
     [](const std::string& v, std::vector<std::string>*) { multi_pv_option = std::stoi(v); }},
    {"UCI_ShowWDL", OPTION_CHECK, FOR_UCI, 0, 0, "", [] { return Check(show_wdl_option); },
     [](const std::string& v, std::vector<std::string>*) { show_wdl_option = v == "true"; }},
    {"UCI_Chess960", OPTION_CHECK, FOR_UCI, 0, 0, "", [] { return Check(fischer_random != 0); },
     [](const std::string& v, std::vector<std::string>*) { fischer_random = v == "true"; }},
    {"UCI_LimitStrength", OPTION_CHECK, FOR_UCI | FOR_XBOARD, 0, 0, "", [] { return Check(limit_strength); },
     [](const std::string& v, std::vector<std::string>*) { limit_strength = v == "true"; }},
    {"UCI_Elo", OPTION_SPIN, FOR_UCI | FOR_XBOARD, STRENGTH_ELO_MIN, STRENGTH_ELO_MAX, "Elo",
     [] { return std::to_string(strength_elo); },
     [](const std::string& v, std::vector<std::string>*) { strength_elo = std::stoi(v); }},
    {"Skill Level", OPTION_SPIN, FOR_UCI | FOR_XBOARD, 0, SKILL_LEVEL_MAX, "level",
     [] { return std::to_string(skill_level); },
     [](const std::string& v, std::vector<std::string>*) { skill_level = std::stoi(v); }},
    {"Classic Search", OPTION_CHECK, FOR_UCI | FOR_XBOARD, 0, 0, "", [] { return Check(classic_search); },
     [](const std::string& v, std::vector<std::string>*) { classic_search = v == "true"; }},
    {"Use Network", OPTION_CHECK, FOR_UCI | FOR_XBOARD, 0, 0, "", [] { return Check(use_network); },
     [](const std::string& v, std::vector<std::string>*) { use_network = v == "true"; }},
    {"EvalFile", OPTION_FILE, FOR_UCI | FOR_XBOARD, 0, 0, "",
     [] { return NetworkSource() == "built-in" ? std::string() : NetworkSource(); }, SetEvalFile},
    {"Clear Hash", OPTION_BUTTON, FOR_UCI | FOR_XBOARD, 0, 0, "", [] { return std::string(); },
     [](const std::string&, std::vector<std::string>*) {
       ClearHT();
       ClearPawnHash();
       ForgetHelperMemory();
     }},
};

}  // namespace

// Accepts an optional sign and 1 to 15 digits, nothing else: "+7" gives 7, while "-", "1.5" and "7
// " fail. The limit on digits, leading zeros included, keeps v far from overflowing. On failure
// *value is left untouched.
bool ParseNumber(const std::string& text, long long* value) {
  if (text.empty()) return false;
  size_t i = text[0] == '-' || text[0] == '+' ? 1 : 0;
  if (i == text.size() || text.size() - i > 15) return false;
  long long v = 0;
  for (; i < text.size(); i++) {
    if (!std::isdigit((unsigned char)text[i])) return false;
    v = v * 10 + (text[i] - '0');
  }
  *value = text[0] == '-' ? -v : v;
  return true;
}

// 2^bits entries of 2^4 bytes are 2^(bits-16) megabytes, so 22 bits give 64. Without a table the
// result is 0, which the Hash entry raises to its minimum of 2 when it shows its value.
int HashMegabytes() {
  int bits = HashTableBits();
  return bits ? 1 << (bits - 16) : 0;
}

const std::vector<ProtocolOption>& ProtocolOptions() { return options; }

// Ignores case, and finds an option only under a protocol it is offered to: "Ponder" is unknown to
// xboard. The pointer leads into the constant table, so the caller must not free it.
const ProtocolOption* FindProtocolOption(const std::string& name, int protocol) {
  for (const ProtocolOption& o : options)
    if ((o.protocols & protocol) && Lower(o.name) == Lower(name)) return &o;
  return nullptr;
}

// False means the text was refused and the setter did not run. True means only that the text was
// acceptable: an EvalFile that cannot be loaded also returns true and leaves a note. The setters
// write to notes without checking it, so it must not be null.
bool SetProtocolOption(const ProtocolOption& option, const std::string& value, std::vector<std::string>* notes) {
  std::string v = value;
  if (option.kind == OPTION_SPIN) {
    long long n;
    if (!ParseNumber(value, &n) || n < option.min || n > option.max) return false;
    // Gives the setter one plain form: "+007" arrives as "7".
    v = std::to_string(n);
  } else if (option.kind == OPTION_CHECK) {
    std::string l = Lower(value);
    if (l != "true" && l != "false" && l != "1" && l != "0") return false;
    v = l == "true" || l == "1" ? "true" : "false";
  } else {
    v = Text(value);
  }
  option.set(v, notes);
  return true;
}

// The "default" shown is the value in force at the time of the call, so settings from the command
// line appear in it.
std::string UciOptionLine(const ProtocolOption& o) {
  std::string line = std::string("option name ") + o.name + " type ";
  switch (o.kind) {
    case OPTION_SPIN:
      return line + "spin default " + o.value() + " min " + std::to_string(o.min) + " max " + std::to_string(o.max);
    case OPTION_CHECK:
      return line + "check default " + o.value();
    case OPTION_BUTTON:
      return line + "button";
    // Files and paths are declared as strings, since UCI has no types for them.
    default: {
      std::string v = o.value();
      return line + "string default " + (v.empty() ? "<empty>" : v);
    }
  }
}

std::string XboardFeatureLine(const ProtocolOption& o) {
  std::string line = std::string("feature option=\"") + o.name;
  switch (o.kind) {
    case OPTION_SPIN:
      line += " -spin " + o.value() + " " + std::to_string(o.min) + " " + std::to_string(o.max);
      break;
    case OPTION_CHECK:
      // xboard writes a check as 1 or 0, while the getters answer "true" or "false".
      line += std::string(" -check ") + (o.value() == "true" ? "1" : "0");
      break;
    case OPTION_BUTTON:
      line += " -button";
      break;
    case OPTION_FILE:
      line += " -file " + o.value();
      break;
    case OPTION_PATH:
      line += " -path " + o.value();
      break;
    case OPTION_STRING:
      line += " -string " + o.value();
      break;
  }
  return line + "\"";
}

// SetProtocolOption refuses only spins and checks, so what is no spin here is a check.
std::string UciBadValue(const ProtocolOption& o, const std::string& value) {
  if (o.kind == OPTION_SPIN)
    return std::string(o.name) + " takes " + o.unit + " from " + std::to_string(o.min) + " to " +
           std::to_string(o.max) + ", kept at " + o.value() + ": " + value;
  return std::string("option ") + o.name + " takes true or false: " + value;
}

// A bad Hash value reads, for example, "Invalid value for Hash (2..512 megabytes), kept at 64 :
// [abc]". Call it after the refusal, when the getter still gives the old value.
std::string XboardBadValue(const ProtocolOption& o, const std::string& value) {
  std::string range = o.kind == OPTION_SPIN
                          ? std::to_string(o.min) + ".." + std::to_string(o.max) + " " + o.unit
                          : std::string("1 or 0");
  std::string now = o.kind == OPTION_CHECK ? (o.value() == "true" ? "1" : "0") : o.value();
  return std::string("Invalid value for ") + o.name + " (" + range + "), kept at " + now + " : [" + value + "]";
}
