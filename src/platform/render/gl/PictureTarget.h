#pragma once
// Where the 3D view is drawn before the window shows it, so that its edges come out smooth:
// a multisampled picture resolved into the window, or, on a software rasteriser (where
// multisampling costs as much again as the whole picture), a plain one that a pass smooths into
// the window along the edges it finds. Either way the UI is drawn after, straight into the
// window, so that its text stays sharp. Needs a current OpenGL 3.3 context.

#include <string_view>

namespace engine {

enum class Smoothing {
    None,
    Multisample,
    EdgePass,
    Auto,  // multisampling, but the edge pass on a software rasteriser
};

// The smoothing Auto chooses on the renderer called `glRenderer` (OpenGL's GL_RENDERER).
Smoothing autoSmoothing(std::string_view glRenderer);

class PictureTarget {
public:
    explicit PictureTarget(Smoothing smoothing);
    ~PictureTarget();
    PictureTarget(const PictureTarget&) = delete;
    PictureTarget& operator=(const PictureTarget&) = delete;

    // Binds the picture to draw the 3D view of a w x h window into (made again when the size
    // changes); false, with the window's own framebuffer bound, when there is none (Smoothing
    // None, or it cannot be made: logged once, the window then draws unsmoothed).
    bool begin(int w, int h);
    // Puts the picture begun into the window's framebuffer, smoothed, and binds that.
    void finish();

    Smoothing smoothing() const { return smoothing_; }  // Auto once decided

private:
    void release();
    bool make(int w, int h);

    Smoothing smoothing_;
    bool failed_ = false;
    unsigned framebuffer_ = 0, colour_ = 0, depth_ = 0, picture_ = 0;
    // On OpenGL ES, a multisampled picture resolves only into one of its own format: first into
    // this, then into the window.
    unsigned resolved_ = 0, resolvedColour_ = 0;
    unsigned edgeProgram_ = 0, vao_ = 0;
    int texelUniform_ = -1;
    int width_ = 0, height_ = 0;
};

}  // namespace engine
