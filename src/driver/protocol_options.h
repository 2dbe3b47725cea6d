// The engine's settings as both protocols offer them to a GUI: one table,
// announced as UCI "option" lines or xboard "feature option" lines, set by
// "setoption" or "option NAME=VALUE".
#pragma once
#include <string>
#include <vector>

enum OptionKind { OPTION_SPIN, OPTION_CHECK, OPTION_STRING, OPTION_FILE, OPTION_PATH, OPTION_BUTTON };

// Which protocol offers an option.
constexpr int FOR_UCI = 1;
constexpr int FOR_XBOARD = 2;

struct ProtocolOption {
  const char* name;
  OptionKind kind;
  int protocols;     // FOR_UCI, FOR_XBOARD or both
  int min, max;      // a spin's range
  const char* unit;  // what a spin counts
  // The current value as text: a check gives "true" or "false", a text
  // option "" for none.
  std::string (*value)();
  // Sets a value already checked against the kind and range; what the
  // setting has to tell (a table size, the tablebases found) goes to notes.
  void (*set)(const std::string& value, std::vector<std::string>* notes);
};

// The options in the order they are announced.
const std::vector<ProtocolOption>& ProtocolOptions();

// The option of the protocol with that name, without regard to case; nullptr
// when there is none.
const ProtocolOption* FindProtocolOption(const std::string& name, int protocol);

// Checks the value and sets the option; false when the value does not fit
// (a spin's number outside its range or no number, a check neither
// true/false nor 1/0), and the option is then unchanged. "<empty>" stands for
// an empty text; a button ignores the value.
bool SetProtocolOption(const ProtocolOption& option, const std::string& value, std::vector<std::string>* notes);

// The option as announced in answer to "uci" and after "protover 2".
std::string UciOptionLine(const ProtocolOption& option);
std::string XboardFeatureLine(const ProtocolOption& option);

// What a bad value is told, under UCI (as an info string's text) and xboard.
std::string UciBadValue(const ProtocolOption& option, const std::string& value);
std::string XboardBadValue(const ProtocolOption& option, const std::string& value);

// A whole decimal number with an optional sign; false for anything else or
// for more digits than any sensible value has.
bool ParseNumber(const std::string& text, long long* value);

// The transposition table's size in megabytes (0 without a table).
int HashMegabytes();

// UCI "Ponder": the GUI may send "go ponder".
extern bool ponder_option;
// "MultiPV": the best lines each search finds, 1..MAX_MULTI_PV.
extern int multi_pv_option;
// UCI "UCI_ShowWDL": every score line also gives its win, draw and loss chances.
extern bool show_wdl_option;
