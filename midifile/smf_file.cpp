/*
 * Holds what reading and writing Standard MIDI Files share: event data lengths, error texts, and
 * the end of a track and of a file. When writing, SmfEndTrack has to come before SmfClose, because
 * it patches the track's length into the image that SmfClose saves.
 */
#include "midifile/smf_file.h"

#include "platform/file_io.h"

namespace kv {

// The low four bits, the channel, are masked off: 0xC9 is tested as 0xC0 and gives 1.
int EventDataLength(std::uint8_t status) {
  switch (status & 0xF0) {
    case 0xC0:
    case 0xD0:
      return 1;
    case 0xF0:
      return 0;
    default:
      return 2;
  }
}

// ReportFailure puts the text between a colon and a full stop, hence no capital and no stop here.
std::string SmfErrorText(SmfError error) {
  switch (error) {
    case SmfError::kNone:
      return "no error";
    case SmfError::kCannotOpen:
      return "the file cannot be opened";
    case SmfError::kTooLarge:
      return "the file is too large to be a MIDI file this program can read";
    case SmfError::kNotMidi:
      return "not a Standard MIDI File (no MThd header)";
    case SmfError::kTruncatedHeader:
      return "the file ends inside its header chunk";
    case SmfError::kBadHeaderLength:
      return "the header chunk's length is wrong";
    case SmfError::kTruncatedNumber:
      return "a variable-length number runs past the end of its track";
    case SmfError::kNumberTooLong:
      return "a variable-length number is longer than 4 bytes";
    case SmfError::kTruncatedEvent:
      return "an event runs past the end of its track";
    case SmfError::kLengthPastEnd:
      return "the length of a meta or system-exclusive event runs past the end of its track";
    case SmfError::kNoRunningStatus:
      return "a data byte where no status byte is in force";
    case SmfError::kBadDataByte:
      return "a status byte where a data byte belongs";
  }
  return "unknown error";
}

void SmfEndTrack(SmfTrack& track) {
  if ((track.flags & kSmfWriting) && track.file && track.lengthPlace + 4 <= track.file->image.size()) {
    auto& image = track.file->image;
    // Highest byte first: a count of 300 is stored as 00 00 01 2C.
    for (int i = 0; i < 4; ++i)
      image[track.lengthPlace + static_cast<std::size_t>(i)] =
          static_cast<std::uint8_t>(track.byteCount >> (8 * (3 - i)));
  }
  track = SmfTrack{};
}

// Takes over the file and frees it on return, so no SmfTrack may use its file pointer afterwards.
bool SmfClose(std::unique_ptr<SmfFile> file) {
  if (!file) return false;
  if (file->writing && !file->path.empty()) return WriteFileAtomically(file->path, file->image);
  return true;
}

}  // namespace kv
