/*
 * Turns one debug-port line into a ControlCommand without carrying anything out. The prefix is cut
 * off, trailing whitespace trimmed, and the rest split at its first space into a verb and an
 * argument, which the verb's branch checks before filling in its field. Refusals come back as a
 * command with error text, never as an exception for bad input, and the ROM's text passes through
 * printable() on its way into that text. No state is kept between calls.
 */
#include "control.h"

#include <charconv>

#include "frames.h"
#include "options.h"

namespace kivrun {
namespace {

std::string_view trimRight(std::string_view text) {
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' || text.back() == '\n')) {
    text.remove_suffix(1);
  }
  return text;
}

// Control text comes from the ROM: keep what goes into our messages printable.
std::string printable(std::string_view text) {
  // The backslash is escaped too, so an escape in a message can't be confused with text the ROM
  // sent: a newline becomes \x0a, a literal \x0a becomes \x5cx0a.
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  for (const char c : text) {
    // Where char is signed, bytes from 0x80 up would be negative and index kHex out of bounds.
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte < 0x7F && c != '\\') {
      out += c;
    } else {
      out += "\\x";
      out += kHex[byte >> 4];
      out += kHex[byte & 0xF];
    }
  }
  return out;
}

ControlCommand invalid(std::string message) {
  ControlCommand command;
  command.kind = ControlCommand::Kind::Invalid;
  command.error = std::move(message);
  return command;
}

}  // namespace

bool isControlLine(std::string_view line) {
  // substr clamps the length, so a line shorter than the prefix just compares unequal.
  return line.substr(0, kControlPrefix.size()) == kControlPrefix;
}

bool isValidShotName(std::string_view name) {
  if (name.empty() || name.size() > kMaxShotNameLength) {
    return false;
  }
  for (const char c : name) {
    const bool allowed = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
                         c == '-';
    if (!allowed) {
      return false;
    }
  }
  return true;
}

ControlCommand parseControlCommand(std::string_view line) {
  // Also guards the substr below, which would throw on a line shorter than the prefix.
  if (!isControlLine(line)) {
    return invalid("not a control command");
  }
  const std::string_view body = trimRight(line.substr(kControlPrefix.size()));
  const size_t space = body.find(' ');
  // Without a space, find gives npos and the whole body is the verb. Only the first space splits,
  // so further ones stay in the argument.
  const std::string_view verb = body.substr(0, space);
  const std::string_view argument = space == std::string_view::npos ? std::string_view() : body.substr(space + 1);

  if (verb == "exit") {
    ControlCommand command;
    command.kind = ControlCommand::Kind::Exit;
    int code = 0;
    const auto [end, error] = std::from_chars(argument.data(), argument.data() + argument.size(), code);
    // The end check refuses trailing text: "12x" parses as 12 but stops at the x. A failed exit
    // keeps Kind::Exit with exitCode unset, unlike other verbs, which turn Invalid.
    if (argument.empty() || error != std::errc() || end != argument.data() + argument.size()) {
      command.error = "exit code '" + printable(argument) + "' is not a number";
    } else if (code < 0 || code > 255) {
      command.error = "exit code " + std::to_string(code) + " is outside 0..255";
    } else {
      command.exitCode = code;
    }
    return command;
  }
  if (verb == "keys") {
    const auto mask = parseKeyMask(argument);
    if (!mask) {
      return invalid("key set '" + printable(argument) + "' is not a mask from 0 to 0x3ff nor key names");
    }
    ControlCommand command;
    command.kind = ControlCommand::Kind::Keys;
    command.keys = *mask;
    return command;
  }
  if (verb == "shot") {
    if (!isValidShotName(argument)) {
      return invalid("screenshot name '" + printable(argument) + "' is not 1 to " +
                     std::to_string(kMaxShotNameLength) + " characters of A-Z a-z 0-9 _ -");
    }
    ControlCommand command;
    command.kind = ControlCommand::Kind::Shot;
    command.shotName = argument;
    return command;
  }
  if (verb == "layers") {
    const auto mask = parseLayerMask(argument);
    if (!mask) {
      return invalid("layer set '" + printable(argument) + "' is not a mask from 0 to 0x1f nor layer names");
    }
    ControlCommand command;
    command.kind = ControlCommand::Kind::Layers;
    command.layers = *mask;
    return command;
  }
  if (verb == "capture") {
    const auto address = parseNumber(argument);
    // The 32-bit limit must be tested before the cast, which would cut 0x102000000 down to a valid
    // 0x02000000.
    if (!address || *address > 0xFFFFFFFFu || !captureFits(static_cast<uint32_t>(*address))) {
      return invalid("capture address '" + printable(argument) +
                     "' is not an even address with the 76800-byte frame inside external work RAM "
                     "(0x02000000 to 0x0203ffff)");
    }
    ControlCommand command;
    command.kind = ControlCommand::Kind::Capture;
    command.address = static_cast<uint32_t>(*address);
    return command;
  }
  if (verb == "screen-is") {
    const auto address = parseNumber(argument);
    // Keeps address plus picture size from wrapping past 32 bits.
    if (!address || *address > 0xFFFFFFFFu - kScreenModelBytes) {
      return invalid("picture address '" + printable(argument) + "' is not a console address");
    }
    ControlCommand command;
    command.kind = ControlCommand::Kind::ScreenIs;
    command.address = static_cast<uint32_t>(*address);
    return command;
  }
  if (verb == "assert-screen" && argument.empty()) {
    ControlCommand command;
    command.kind = ControlCommand::Kind::AssertScreen;
    return command;
  }
  return invalid("unknown command '" + printable(body) + "'");
}

}  // namespace kivrun
