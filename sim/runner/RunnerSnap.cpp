// The runner's pictures (snap, --snap-dir) and its help command.
#include "sim/display/Picture.h"
#include "sim/display/Snapshots.h"
#include "sim/platform/TextLines.h"
#include "sim/world/MapPicture.h"
#include "sim/runner/RunnerSupport.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <system_error>

namespace sim {

namespace {

// Turns a display, a HUD or a base map into a PNG file, and prints the command help. Snap parses
// the whole command before it draws, then hands the drawing to SnapMfd or SnapHud, or builds the
// map itself. Each of these paths checks the picture font first and ends in WritePicture, which
// picks the folder, writes the file and keeps a count per folder in pictureFolders. Failures go
// back as false with the reason in the Context.
constexpr int kMfdPictureScale = 2; // picture pixels a display pixel

// A vessel's name as part of a file name: letters, digits, '-', '_' and '.'.
std::string FileWord(const std::string& text) {
    std::string word = text;
    // Works byte by byte, so "Gate 1/A" becomes "Gate_1_A" and a letter of several bytes gives
    // several underscores. Different names can end up the same.
    for (char& c : word) {
        bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                     c == '_' || c == '.';
        if (!plain) c = '_';
    }
    return word;
}

} // namespace

bool PictureFolderWritable(const std::string& directory, std::string* reason) {
    std::error_code ec;
    // A folder that is already there sets no error, so it goes on to the write test.
    fs::create_directory(directory, ec); // the last folder only: a mistyped parent is told
    if (ec) {
        *reason = ec.message();
        return false;
    }
    const std::string probe = (fs::path(directory) / ".gatesim-can-write").string();
    // Cleared so that a failed open does not report the reason of some earlier call.
    errno = 0;
    std::FILE* file = std::fopen(probe.c_str(), "wb");
    if (!file) {
        *reason = errno ? std::strerror(errno) : "cannot create a file there";
        return false;
    }
    std::fclose(file);
    fs::remove(probe, ec);
    return true;
}

std::string Runner::NextShowPicture(const std::string& what) {
    char number[16];
    // Counted up before use, so the first number is 001; "mfd Gate 1" then gives
    // "001-mfd_Gate_1.png". The number is spent even if the picture is not written later.
    std::snprintf(number, sizeof number, "%03d-", ++showPictures);
    return number + FileWord(what) + ".png";
}

bool Runner::WritePicture(Context& c, const Picture& picture, const std::string& file) {
    // An absolute file name ignores both folders.
    const std::string path = InWorkDirectory(snapDirectory.empty() ? workDirectory : snapDirectory, file);
    std::error_code ec;
    const fs::path parent = fs::path(path).parent_path();
    std::string error;
    // Only a regular file or a new one: a FIFO would block the write.
    const std::string kind = NotARegularFile(path);
    if (!kind.empty()) return c.Fail(file + ": " + kind + ", not a regular file: no picture written");
    if (!picture.WritePng(path, &error)) return c.Fail(error);
    // The folder is made absolute and normalized so that "pics" and "./pics" share one count;
    // links are not resolved. Only a picture that was written gets here.
    const std::string folder = fs::absolute(parent, ec).lexically_normal().string();
    for (PictureFolder& counted : pictureFolders)
        if (counted.folder == folder) return ++counted.pictures, true;
    pictureFolders.push_back(PictureFolder{folder, 1});
    return true;
}

bool Runner::SnapMfd(Context& c, OBJHANDLE vessel, DisplaySide side, const DeviceContext& display,
                     const std::string& file) {
    std::string error;
    if (!PictureFontReady(&error)) return c.Fail(error);
    std::string labels[kMfdButtons];
    for (int button = 0; button < kMfdButtons; ++button)
        labels[button] = host.MfdButtonLabel(vessel, side, button);
    std::string caption = VesselName(vessel) + (side == kLeftDisplay ? ", left display" : ", right display");
    return WritePicture(c, MfdPicture(display, labels, caption, kMfdPictureScale), file);
}

bool Runner::SnapHud(Context& c, const DeviceContext& hud, const std::string& file) {
    std::string error;
    if (!PictureFontReady(&error)) return c.Fail(error);
    return WritePicture(c, HudPicture(hud), file);
}

namespace {

// A picture is a PNG file, and is named so; refused before anything is drawn.
bool PictureName(Runner::Context& c, std::string* file) {
    if (!c.Word("file", file)) return false;
    const std::string& name = *file;
    // The size test comes first: it keeps size() - 4 from wrapping on a short name, and refuses a
    // bare ".png". "a.PNG" passes, "a.Png" does not.
    const bool png = name.size() > 4 &&
                     (name.compare(name.size() - 4, 4, ".png") == 0 || name.compare(name.size() - 4, 4, ".PNG") == 0);
    return png ? true : c.Fail("a picture is a PNG file: " + Quote(name) + " does not end in .png");
}

} // namespace

bool Runner::Snap(Context& c) {
    OBJHANDLE vessel = nullptr;
    std::string file;
    if (c.Keyword("mfd")) {
        DisplaySide side = kLeftDisplay;
        // The order is the order of the words, as each call takes the next one; the first to fail
        // has already set the error.
        if (!c.Vessel(host, &vessel) || !c.Side(&side) || !PictureName(c, &file) || !c.End()) return false;
        const DeviceContext* display = host.DrawMfd(vessel, side);
        if (!display) return c.Fail("the display is closed");
        return SnapMfd(c, vessel, side, *display, file);
    }
    if (c.Keyword("hud")) {
        if (!c.Vessel(host, &vessel) || !PictureName(c, &file) || !c.End()) return false;
        const DeviceContext* hud = host.DrawHud(vessel);
        return hud ? SnapHud(c, *hud, file) : c.Fail("no HUD");
    }
    // A Keyword that does not match takes nothing, so the mistyped word is still there for the
    // suggestion.
    if (!c.Keyword("map")) return c.FailExpected("mfd, hud or map expected", {"mfd", "hud", "map"});
    std::string base, error;
    if (!c.Base(host, &base) || !PictureName(c, &file)) return false;
    double metres = 0;
    // Must be asked before Number takes the word, since it also chooses the MapPicture overload
    // below. Number refuses only what is not a finite number; zero or a negative value is passed
    // on.
    const bool close = c.More();
    if (close && !c.Number("metres", &metres)) return false;
    if (!c.End()) return false;
    if (!PictureFontReady(&error)) return c.Fail(error);
    Picture picture(1, 1, Rgb{0, 0, 0});
    if (!(close ? MapPicture(base, metres, &picture, &error) : MapPicture(base, &picture, &error)))
        return c.Fail(error);
    return WritePicture(c, picture, file);
}

bool Runner::Help(Context& c) {
    if (!c.More()) {
        out << "commands:";
        for (const std::string& name : CommandNames())
            out << " " << name;
        out << "\n(help <command> tells one; gatesim --help tells the options too)\n";
        return true;
    }
    std::string command;
    if (!c.Word("command", &command) || !c.End()) return false;
    std::string text = CommandHelpText(command);
    // An empty help text is the sign of an unknown command.
    if (text.empty()) return c.Fail("no command " + Quote(command) + DidYouMean(command, CommandNames()));
    out << text;
    return true;
}

} // namespace sim
