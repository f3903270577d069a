#pragma once
// The content check (schoolbus --check-content): every scene of the assets folder is loaded as
// the game would load it and then held to what the game needs of it, beyond what the scene file
// format itself checks:
//
//   - every button is bound to an operation of its target's component, with the argument that
//     operation takes;
//   - every sprite and sound a component names exists (sprites/NAME.png, sounds/NAME.wav or
//     sounds/NAME.ogg);
//   - components that play their click sound, or drive another component of their object, find
//     it there; canvases whose input the menus block carry a canvas group;
//   - the garage's four lists have one entry per bus, only its first bus is shown at the start,
//     and its buses are the game scene's buses, in the same order;
//   - each level button passes its own level number; the loading screens load a scene that
//     exists; the menu's music switch acts on a music object;
//   - the game scene has ten level roots, cut scenes and spawn points, and every objective zone
//     of a level is switched on by the chain that starts at its cut scene's checkpoint, with a
//     level end among them;
//   - the scenes the game loads by name are all there, and every file's name is a scene name;
//   - every reference a component uses without testing it is filled (the fields it may go
//     without are declared optional with the field), and what some settings need (a stop zone's
//     next objective, a parking zone's person) is there for them;
//   - the fader plays "Fade_Out" and "Fade_In", the fuel bar its two clips, the cut scenes'
//     animator has its "FadeOut" trigger, and each animator's trigger and default states exist;
//   - every bus that can be the player's (Manager.Cars, Manager.newBus, a stop zone's
//     replacement) has its rigid body;
//   - the success banner's promotion ids are package ids.

#include <filesystem>
#include <iosfwd>
#include <string>
#include <vector>

namespace client {

struct ContentProblem {
    std::string file;   // the scene file, as opened
    std::string where;  // the object's path; a JSON location when the file does not load
    std::string reason;
    std::string text() const;  // "file: where: reason"
};

// Every problem of the scenes in assetsDir/scenes, file by file in name order, each file's in
// the order of its objects. Registers the game's component types.
std::vector<ContentProblem> checkContent(const std::filesystem::path& assetsDir);

// The check as a command: one line per problem and a summary on `out`; returns the exit
// status, 0 when every scene passes and 1 otherwise.
int runContentCheck(const std::filesystem::path& assetsDir, std::ostream& out);

}  // namespace client
