/*
 * Turns argv into a ParsedCommandLine that says whether to run, print help or report an error.
 * CLI11 finds the options and their values; Parser::handle then converts one value at a time into
 * Options, where plain settings overwrite and frame actions and models are appended. The small
 * helpers above it work on string views and report bad input by returning false or an empty
 * optional, and Parser::fail turns that into a message. Checks that involve two options, or the
 * ROM path, wait until the values have been applied.
 */
#include "options.h"

#include <CLI/CLI.hpp>

#include <array>
#include <cctype>
#include <charconv>
#include <limits>

#include "frames.h"

namespace kivrun {
namespace {

// Matched against whole names, so R and RIGHT do not get in each other's way and their order here
// is free.
constexpr std::array<MaskName, 10> kKeyNames{{
    {"A", kKeyA},
    {"B", kKeyB},
    {"SELECT", kKeySelect},
    {"START", kKeyStart},
    {"RIGHT", kKeyRight},
    {"LEFT", kKeyLeft},
    {"UP", kKeyUp},
    {"DOWN", kKeyDown},
    {"R", kKeyR},
    {"L", kKeyL},
}};

// The casts matter: toupper is undefined for a negative char, which a byte above 0x7F can be.
bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) {
    return false;
  }
  for (size_t i = 0; i < a.size(); ++i) {
    if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i]))) {
      return false;
    }
  }
  return true;
}

// Splits "F:REST" at the first colon; the frame must be a number.
bool splitFrame(std::string_view value, uint32_t& frame, std::string_view& rest) {
  // "60:0x02000000" gives frame 60 and rest "0x02000000". The rest may be empty or hold more
  // colons, so callers check it themselves; on failure neither output is touched.
  const size_t colon = value.find(':');
  if (colon == std::string_view::npos) {
    return false;
  }
  const auto number = parseNumber(value.substr(0, colon));
  // parseNumber yields 64 bits. Without this bound the cast below would turn 4294967296 into frame
  // 0.
  if (!number || *number > std::numeric_limits<uint32_t>::max()) {
    return false;
  }
  frame = static_cast<uint32_t>(*number);
  rest = value.substr(colon + 1);
  return true;
}

// Takes the same number forms as parseNumber and leaves the address alone on failure.
bool parseAddress(std::string_view text, uint32_t& address) {
  const auto number = parseNumber(text);
  if (!number || *number > std::numeric_limits<uint32_t>::max()) {
    return false;
  }
  address = static_cast<uint32_t>(*number);
  return true;
}

// The last byte read must still be inside the 32-bit address space.
bool rangeFits(uint32_t address, uint64_t count) {
  // The count is bounded before the sum, and the sum is done in 64 bits, so it cannot wrap.
  // Address 0xFFFFFFFF with count 1 passes; count 2 ends at 0x100000000 and is refused.
  return count >= 1 && count <= kMaxMemoryBytes && address + count - 1 <= std::numeric_limits<uint32_t>::max();
}

// Gives -1 for anything but a hex digit, which parseHexBytes takes as the sign to refuse the text.
int hexDigit(char c) {
  if (c >= '0' && c <= '9') {
    return c - '0';
  }
  if (c >= 'a' && c <= 'f') {
    return c - 'a' + 10;
  }
  if (c >= 'A' && c <= 'F') {
    return c - 'A' + 10;
  }
  return -1;
}

// Bytes keep the order of the text: "deadbeef" becomes de, ad, be, ef, with no swap to the
// console's byte order. On a bad digit the vector keeps the pairs read so far, so its content
// counts only when the result is true.
bool parseHexBytes(std::string_view text, std::vector<uint8_t>& bytes) {
  if (text.empty() || text.size() % 2 != 0) {
    return false;
  }
  bytes.clear();
  for (size_t i = 0; i < text.size(); i += 2) {
    const int high = hexDigit(text[i]);
    const int low = hexDigit(text[i + 1]);
    if (high < 0 || low < 0) {
      return false;
    }
    // For "de" this is 13 << 4 | 14, or 222.
    bytes.push_back(static_cast<uint8_t>(high << 4 | low));
  }
  return true;
}

// Carries the result while parseCommandLine feeds it one option after another. After the first
// false, the options are only partly filled in and the caller stops.
struct Parser {
  ParsedCommandLine result;
  // frameLimit has a default, so its value alone cannot tell whether the user chose it. The
  // --end-at check in parseCommandLine depends on the difference.
  bool frameLimitGiven = false;

  // Returns false so that a branch of handle can report and leave in a single return statement.
  bool fail(std::string message) {
    result.status = ParsedCommandLine::Status::Error;
    result.error = std::move(message);
    return false;
  }

  // Applies one occurrence of an option. A setting given twice keeps the later value, while
  // --model and the frame actions add an entry each time.
  bool handle(std::string_view name, std::string_view value) {
    Options& options = result.options;
    // Rebuilt with a space even when the user typed "--peek=...", so later messages have one form.
    const std::string spelling = std::string(name) + " " + std::string(value);
    if (name == "--frames") {
      const auto number = parseNumber(value);
      // Zero is accepted here, unlike for --timeout, which starts at 1.
      if (!number || *number > std::numeric_limits<uint32_t>::max()) {
        return fail("--frames needs a frame count, not '" + std::string(value) + "'");
      }
      options.frameLimit = static_cast<uint32_t>(*number);
      frameLimitGiven = true;
      return true;
    }
    if (name == "--timeout") {
      const auto number = parseNumber(value);
      if (!number || *number < 1 || *number > 86400) {
        return fail("--timeout needs a number of seconds from 1 to 86400, not '" + std::string(value) + "'");
      }
      options.timeoutSeconds = static_cast<unsigned>(*number);
      return true;
    }
    if (name == "--end-at") {
      const auto number = parseNumber(value);
      if (!number || *number > std::numeric_limits<uint32_t>::max()) {
        return fail("--end-at needs a frame number, not '" + std::string(value) + "'");
      }
      // Not compared with the frame limit yet, because --frames may still follow on the command
      // line.
      options.endAt = static_cast<uint32_t>(*number);
      return true;
    }
    if (name == "--shot-dir") {
      if (value.empty()) {
        return fail("--shot-dir needs a directory");
      }
      options.shotDir = value;
      return true;
    }
    if (name == "--bios") {
      if (value.empty()) {
        return fail("--bios needs a BIOS image file");
      }
      options.biosPath = value;
      return true;
    }
    if (name == "--diff-dir") {
      if (value.empty()) {
        return fail("--diff-dir needs a directory");
      }
      options.diffDir = value;
      return true;
    }

    if (name == "--gdb") {
      const auto port = parseNumber(value);
      // The upper bound is also what makes the cast to 16 bits lossless.
      if (!port || *port == 0 || *port > 65535) {
        return fail("--gdb needs a port from 1 to 65535, not '" + std::string(value) + "'");
      }
      options.gdbPort = static_cast<uint16_t>(*port);
      return true;
    }

    if (name == "--layers") {
      const auto mask = parseLayerMask(value);
      if (!mask) {
        return fail("--layers needs a mask up to 0x1f or layer names (BG0+BG2+OBJ, ALL, NONE), not '" +
                    std::string(value) + "'");
      }
      options.layers = *mask;
      return true;
    }
    if (name == "--model") {
      ModelCheck model;
      model.spelling = spelling;
      std::string_view rest;
      // Finds the second colon. In "120:2:map.png" the first is at 3 and the second at 5. With no
      // colon at all, npos + 1 wraps to 0 and the search finds nothing again, so one npos test
      // covers both cases.
      const size_t colon = value.find(':', value.find(':') + 1);
      // Takes the text between the two colons, "2" in the example, and is skipped when there is no
      // second colon.
      const auto bg = colon == std::string_view::npos ? std::nullopt : parseNumber(value.substr(value.find(':') + 1, colon - value.find(':') - 1));
      // splitFrame sees only "120:2" and supplies the frame; its rest goes unused because bg was
      // read above. The last test refuses an empty picture name. Colons after the second belong to
      // the path.
      if (colon == std::string_view::npos || !splitFrame(value.substr(0, colon), model.frame, rest) || !bg ||
          *bg > 3 || colon + 1 >= value.size()) {
        return fail("--model needs F:BG:PICTURE.png with BG from 0 to 3, not '" + std::string(value) + "'");
      }
      model.bg = static_cast<int>(*bg);
      model.path = value.substr(colon + 1);
      options.models.push_back(std::move(model));
      return true;
    }
    if (name == "--profile") {
      if (value.empty()) {
        return fail("--profile needs a file name prefix");
      }
      options.profilePrefix = value;
      return true;
    }

    // What remains are the options that act at a frame. Each branch fills the fields its kind
    // uses, and the shared end of the method appends the action.
    FrameAction action;
    action.spelling = spelling;
    std::string_view rest;
    if (name == "--keys") {
      action.kind = ActionKind::Keys;
      std::optional<uint32_t> mask;
      // The test is for a missing mask, not a zero one: "60:NONE" yields 0 and is valid, meaning
      // no key is held. splitFrame has to come first, as it sets rest.
      if (!splitFrame(value, action.frame, rest) || !(mask = parseKeyMask(rest))) {
        return fail("--keys needs F:MASK (MASK: 0x0009, 9 or A+START), not '" + std::string(value) + "'");
      }
      action.keys = *mask;
    } else if (name == "--shot" || name == "--compare") {
      action.kind = name == "--shot" ? ActionKind::Shot : ActionKind::Compare;
      // Only an empty name is refused; the extension is not checked here.
      if (!splitFrame(value, action.frame, rest) || rest.empty()) {
        return fail(std::string(name) + " needs F:FILE.png, not '" + std::string(value) + "'");
      }
      action.path = rest;
    } else if (name == "--peek") {
      action.kind = ActionKind::Peek;
      const size_t colon = value.find(':', value.find(':') + 1);
      std::optional<uint64_t> number;
      // The order of these tests is needed: splitFrame sets the rest that parseAddress reads, and
      // number must hold a value before rangeFits dereferences it. "10:0x02000000:16" passes with
      // frame 10 and count 16.
      if (colon == std::string_view::npos || !splitFrame(value.substr(0, colon), action.frame, rest) ||
          !parseAddress(rest, action.address) || !(number = parseNumber(value.substr(colon + 1))) ||
          !rangeFits(action.address, *number)) {
        return fail("--peek needs F:ADDR:COUNT with COUNT from 1 to " + std::to_string(kMaxMemoryBytes) +
                    ", not '" + std::string(value) + "'");
      }
      // rangeFits has capped the number at kMaxMemoryBytes, so the cast loses nothing.
      action.count = static_cast<uint32_t>(*number);
    } else if (name == "--expect") {
      action.kind = ActionKind::Expect;
      const size_t colon = value.find(':', value.find(':') + 1);
      // The length comes from the bytes themselves and count stays 0. At most 4096 bytes means at
      // most 8192 hex digits.
      if (colon == std::string_view::npos || !splitFrame(value.substr(0, colon), action.frame, rest) ||
          !parseAddress(rest, action.address) || !parseHexBytes(value.substr(colon + 1), action.bytes) ||
          !rangeFits(action.address, action.bytes.size())) {
        return fail("--expect needs F:ADDR:HEXBYTES (pairs of hex digits, at most " +
                    std::to_string(kMaxMemoryBytes) + " bytes), not '" + std::string(value) + "'");
      }
    } else {
      // The names in kWithValue all have a branch above, so this is reached only when a name is
      // added there without one here.
      return fail("unknown option " + std::string(name));
    }
    options.actions.push_back(std::move(action));
    return true;
  }
};

}  // namespace

// from_chars takes no "0x" prefix, no blanks and, for an unsigned type, no sign, so the prefix is
// removed here and the rest is refused. A leading zero does not mean octal: "010" is ten. A bare
// "0x" stays decimal and fails at the x.
std::optional<uint64_t> parseNumber(std::string_view text) {
  int base = 10;
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    text.remove_prefix(2);
    base = 16;
  }
  if (text.empty()) {
    return std::nullopt;
  }
  uint64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  // The error covers values beyond 64 bits; the end test refuses trailing text such as "12abc".
  if (error != std::errc() || end != text.data() + text.size()) {
    return std::nullopt;
  }
  return value;
}

// With the key names, "a+start" gives 0x001 | 0x008 = 0x009. Repeating a name changes nothing.
std::optional<uint32_t> parseNamedMask(std::string_view text, std::span<const MaskName> names, uint32_t all) {
  if (text.empty()) {
    return std::nullopt;
  }
  // A leading digit settles that the text is a number, so a name starting with a digit could not
  // be matched.
  if (std::isdigit(static_cast<unsigned char>(text[0]))) {
    const auto number = parseNumber(text);
    if (!number || *number > all) {
      return std::nullopt;
    }
    return static_cast<uint32_t>(*number);
  }
  // Recognised only as the whole text; in "NONE+A" it is looked up like another name.
  if (equalsIgnoringCase(text, "NONE")) {
    return 0;
  }
  uint32_t mask = 0;
  while (true) {
    const size_t plus = text.find('+');
    // Without a plus sign the length is npos and the name is all that is left. "A+" leaves an
    // empty last name, which matches no key and is refused.
    const std::string_view name = text.substr(0, plus);
    bool known = false;
    for (const MaskName& entry : names) {
      if (equalsIgnoringCase(name, entry.name)) {
        mask |= entry.bits;
        known = true;
        break;
      }
    }
    if (!known) {
      return std::nullopt;
    }
    if (plus == std::string_view::npos) {
      return mask;
    }
    text.remove_prefix(plus + 1);
  }
}

std::optional<uint32_t> parseKeyMask(std::string_view text) {
  return parseNamedMask(text, kKeyNames, kKeyMaskAll);
}

// Checks go from the command line's form, through help and the single values, to the limits and
// the ROM. The first problem found is the one reported.
ParsedCommandLine parseCommandLine(int argc, const char* const* argv) {
  Parser parser;
  parser.result.status = ParsedCommandLine::Status::Run;

  // CLI11 splits the command line (values after a space or '=', "--" before
  // positional arguments, unknown options and missing values refused); each value
  // is then checked and applied by Parser::handle, in command-line order.
  CLI::App app{"kiv-run"};
  app.set_help_flag();  // --help is ours: usageText() lists every option
  // With that style on, a ROM path starting with '/' could be taken for an option.
  app.allow_windows_style_options(false);
  bool help = false;
  bool verbose = false;
  std::string rom;
  // Refuses forms such as "--help=false", so the flag is either present or absent.
  app.add_flag("--help", help)->disable_flag_override();
  app.add_flag("--verbose", verbose)->disable_flag_override();
  // Not marked as required, so that a missing ROM is reported below in this program's own words.
  app.add_option("ROM", rom);
  // The position in this table ties things together: values[i] and taken[i] belong to
  // kWithValue[i].
  static constexpr std::array<const char*, 15> kWithValue{
      "--frames", "--timeout", "--end-at", "--shot", "--shot-dir", "--compare", "--diff-dir", "--keys",
      "--peek", "--expect", "--bios", "--gdb", "--layers", "--model", "--profile"};
  std::array<std::vector<std::string>, kWithValue.size()> values;
  for (size_t i = 0; i < kWithValue.size(); ++i) {
    // Each occurrence takes exactly one value, which keeps a ROM path that follows from being
    // swallowed. TakeAll lets an option be repeated and collects its values in order.
    app.add_option(kWithValue[i], values[i])
        ->expected(1)
        ->allow_extra_args(false)
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
  }
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& error) {
    // A request for help wins over whatever else is wrong, as before.
    for (int i = 1; i < argc; ++i) {
      // What follows "--" is positional, so a "--help" there is not a request for help.
      if (std::string_view(argv[i]) == "--") {
        break;
      }
      if (std::string_view(argv[i]) == "--help") {
        parser.result.status = ParsedCommandLine::Status::Help;
        return parser.result;
      }
    }
    parser.fail(error.what());
    return parser.result;
  }
  // Comes before any value is checked, so "--frames x --help" still prints the help.
  if (help) {
    parser.result.status = ParsedCommandLine::Status::Help;
    return parser.result;
  }
  parser.result.options.verbose = verbose;

  // Options in the order given: parse_order() names each occurrence once.
  std::array<size_t, kWithValue.size()> taken{};
  // For "--keys 1:A --shot 2:x.png --keys 3:B" the order is keys, shot, keys. taken moves on
  // within the --keys values, so handle sees 1:A, 2:x.png and 3:B in turn. The ROM and the flags
  // match no name and are passed over.
  for (const CLI::Option* option : app.parse_order()) {
    for (size_t i = 0; i < kWithValue.size(); ++i) {
      if (option->get_name() == kWithValue[i] && taken[i] < values[i].size()) {
        if (!parser.handle(kWithValue[i], values[i][taken[i]++])) {
          return parser.result;
        }
      }
    }
  }

  // --end-at F is a bound of its own: past the default limit it raises the
  // limit, so that a run asked to go on for a while is not cut short. A limit
  // given as well and lower could only end the run before F: refused.
  Options& options = parser.result.options;
  // "--end-at 5000" alone lifts the default 3600 to 5000; together with "--frames 3600" it is an
  // error. Equal values are accepted.
  if (options.endAt && *options.endAt > options.frameLimit) {
    if (parser.frameLimitGiven) {
      parser.fail("--end-at " + std::to_string(*options.endAt) + " lies past --frames " +
                  std::to_string(options.frameLimit) + ": the run would end at the limit first");
      return parser.result;
    }
    options.frameLimit = *options.endAt;
  }

  // The count separates an empty argument, as from an unset shell variable in quotes, from no
  // argument at all.
  if (rom.empty()) {
    parser.fail(app.count("ROM") ? "the ROM path is empty" : "no ROM given");
    return parser.result;
  }
  parser.result.options.romPath = rom;
  return parser.result;
}

// The defaults and bounds in this text are typed in, not taken from Options or the checks in
// Parser::handle, so a change there must be repeated here.
std::string usageText() {
  return R"(usage: kiv-run ROM.gba|ROM.elf [options]

Runs a ROM headless, prints its debug-port lines to standard output and exits
with the code the ROM passes to _exit. "After frame F" means once F frames
have completed (frame 0 is power-on).

  --frames N            frame limit (default 3600); reaching it without an
                        exit fails the run with code 124
  --timeout SECONDS     wall-clock limit (default 600); code 124
  --end-at F            end the run successfully after frame F; past the
                        default frame limit it raises the limit
  --keys F:MASK         hold these keys from frame F on; MASK is a number
                        (0x0009, 9) or names joined with '+' (A+START, NONE)
  --shot F:FILE.png     write the screen after frame F as PNG
  --shot-dir DIR        directory for screenshots the ROM asks for (default .)
  --compare F:GOLD.png  compare the screen after frame F with a PNG
  --diff-dir DIR        write the actual screen of a failed comparison here
  --peek F:ADDR:COUNT   print COUNT bytes at ADDR after frame F
  --expect F:ADDR:HEX   compare bytes at ADDR after frame F (HEX: e.g. deadbeef)
  --bios FILE           run with this BIOS image (16384 bytes) instead of the
                        emulator's built-in replacement
  --gdb PORT            wait for a GDB client on 127.0.0.1:PORT before the
                        first instruction (the frame limit and timeout still
                        apply: raise them for a long session); leave GDB
                        with 'disconnect' (the ROM runs on), not 'detach'
  --layers MASK         draw only these layers: a mask up to 0x1f or names
                        joined with '+' (BG0, BG1, BG2, BG3, OBJ, ALL, NONE)
  --model F:BG:PIC.png  every frame after frame F must show PIC.png cropped
                        at background BG's scroll position (0..3)
  --profile PREFIX      profile the run: PREFIX.txt (functions by share of
                        the CPU's cycles) and PREFIX.png (busy cycles per frame)
  --verbose             print the emulator's own log to standard error
  --help                print this text

Exit codes: the ROM's code; 1 when a comparison, expectation, screenshot or
control command failed; 2 for bad usage or a ROM that cannot be loaded; 124
when the frame limit or timeout was reached.
)";
}

}  // namespace kivrun
