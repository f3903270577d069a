/*
 * Gives the 3D view a framebuffer of its own and carries the result into the window. begin binds
 * it, building it at first use and after a change of size; finish, to be called only after begin
 * returned true, either resolves the samples by blitting or draws one triangle whose shader blends
 * along edges. The choice between the two is settled in the first build and kept. A failed build
 * turns the target off for good.
 */
#include "platform/render/gl/PictureTarget.h"

#include <algorithm>
#include <array>
#include <string>

#include "platform/core/Engine.h"
#include "platform/render/gl/Gl.h"
#include "platform/render/gl/ShaderProgram.h"

namespace engine {

namespace {

constexpr int kSamples = 4;

// Vertices 0, 1 and 2 land at (-1, -1), (3, -1) and (-1, 3): one triangle that covers the whole
// window, computed from gl_VertexID without a vertex buffer.
const char* kEdgeVertex = R"(
void main() {
    vec2 p = vec2(float((gl_VertexID & 1) * 4 - 1), float((gl_VertexID & 2) * 2 - 1));
    gl_Position = vec4(p, 0.0, 1.0);
}
)";

// Where the brightness of the four diagonal neighbours changes across the pixel, the edge runs
// at right angles to that change: the pixel is blended with samples along the edge, over more
// of it where the edge lies flatter. A blend that would leave the neighbours' range of
// brightness (the samples strayed past the edge's end) keeps to the nearer two samples.
const char* kEdgeFragment = R"(
uniform sampler2D uPicture;
uniform vec2 uTexel;
out vec4 oColor;
float luma(vec3 c) { return dot(c, vec3(0.299, 0.587, 0.114)); }
vec3 at(ivec2 p) { return texelFetch(uPicture, p, 0).rgb; }
void main() {
    ivec2 p = ivec2(gl_FragCoord.xy);
    vec2 uv = gl_FragCoord.xy * uTexel;
    vec3 middle = at(p);
    float m = luma(middle);
    float nw = luma(at(p + ivec2(-1, 1))), ne = luma(at(p + ivec2(1, 1)));
    float sw = luma(at(p + ivec2(-1, -1))), se = luma(at(p + ivec2(1, -1)));
    float lo = min(m, min(min(nw, ne), min(sw, se)));
    float hi = max(m, max(max(nw, ne), max(sw, se)));
    vec2 dir = vec2(-((nw + ne) - (sw + se)), (nw + sw) - (ne + se));
    float damp = max((nw + ne + sw + se) * 0.03125, 1.0 / 128.0);
    dir = clamp(dir / (min(abs(dir.x), abs(dir.y)) + damp), -8.0, 8.0) * uTexel;
    vec3 near = 0.5 * (texture(uPicture, uv - dir * (1.0 / 6.0)).rgb
                     + texture(uPicture, uv + dir * (1.0 / 6.0)).rgb);
    vec3 wide = 0.5 * near + 0.25 * (texture(uPicture, uv - dir * 0.5).rgb
                                   + texture(uPicture, uv + dir * 0.5).rgb);
    float w = luma(wide);
    oColor = vec4(w < lo || w > hi ? near : wide, 1.0);
}
)";

}  // namespace

Smoothing autoSmoothing(std::string_view glRenderer) {
    for (const std::string_view software : {"llvmpipe", "softpipe", "SwiftShader", "Software"})
        if (glRenderer.find(software) != std::string_view::npos) return Smoothing::EdgePass;
    return Smoothing::Multisample;
}

PictureTarget::PictureTarget(Smoothing smoothing) : smoothing_(smoothing) {}

PictureTarget::~PictureTarget() {
    // OpenGL ignores the name 0 in these deletes, so a target that was never built can be
    // destroyed too. The context must still be current.
    release();
    glDeleteProgram(edgeProgram_);
    glDeleteVertexArrays(1, &vao_);
}

void PictureTarget::release() {
    glDeleteFramebuffers(1, &framebuffer_);
    glDeleteRenderbuffers(1, &colour_);
    glDeleteRenderbuffers(1, &depth_);
    glDeleteTextures(1, &picture_);
    glDeleteFramebuffers(1, &resolved_);
    glDeleteRenderbuffers(1, &resolvedColour_);
    // Zeroed names make a second release do nothing and tell begin that a picture must be built.
    framebuffer_ = colour_ = depth_ = picture_ = resolved_ = resolvedColour_ = 0;
    width_ = height_ = 0;
}

bool PictureTarget::make(int w, int h) {
    release();
    // glGetString needs a current context. Overwriting smoothing_ settles Auto for later rebuilds
    // and for smoothing().
    if (smoothing_ == Smoothing::Auto) {
        const auto* name = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
        smoothing_ = autoSmoothing(name ? name : "");
    }
    // Zero samples asks glRenderbufferStorageMultisample for ordinary single-sample storage, so
    // one helper serves both kinds.
    int samples = 0;  // a plain picture
    if (smoothing_ == Smoothing::Multisample) {
        GLint most = 1;
        glGetIntegerv(GL_MAX_SAMPLES, &most);
        samples = std::min(kSamples, static_cast<int>(most));
        if (samples <= 1) {  // none to be had
            smoothing_ = Smoothing::EdgePass;
            samples = 0;
        }
    }
    // Program and vertex array survive release, so a resize does not link the shaders again.
    if (smoothing_ == Smoothing::EdgePass && !edgeProgram_) {
        edgeProgram_ = linkProgram(kEdgeVertex, kEdgeFragment, "", "edge smoothing");
        if (!edgeProgram_) return false;
        glUseProgram(edgeProgram_);
        glUniform1i(glGetUniformLocation(edgeProgram_, "uPicture"), 0);
        texelUniform_ = glGetUniformLocation(edgeProgram_, "uTexel");
        glUseProgram(0);
        glGenVertexArrays(1, &vao_);
    }
    // Attaches to whichever framebuffer is bound at the call, so the right one must be bound
    // first.
    auto renderbuffer = [&](unsigned& buffer, GLenum format, GLenum attachment, int n) {
        glGenRenderbuffers(1, &buffer);
        glBindRenderbuffer(GL_RENDERBUFFER, buffer);
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, n, format, w, h);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, attachment, GL_RENDERBUFFER, buffer);
    };
    bool complete = true;
    if (smoothing_ == Smoothing::Multisample && kGlEs) {
        glGenFramebuffers(1, &resolved_);
        glBindFramebuffer(GL_FRAMEBUFFER, resolved_);
        renderbuffer(resolvedColour_, GL_RGBA8, GL_COLOR_ATTACHMENT0, 0);
        complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    }
    glGenFramebuffers(1, &framebuffer_);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    if (smoothing_ == Smoothing::Multisample) {
        renderbuffer(colour_, GL_RGBA8, GL_COLOR_ATTACHMENT0, samples);
    } else {
        glGenTextures(1, &picture_);
        glBindTexture(GL_TEXTURE_2D, picture_);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        // The edge shader samples between texels, which needs linear filtering; the default
        // minifying filter expects mipmaps, and none are made here.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        // Clamped so that samples past the border repeat the edge pixel instead of wrapping to the
        // opposite side.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, picture_, 0);
    }
    // Depth must have the same sample count as colour, or the framebuffer is incomplete.
    renderbuffer(depth_, GL_DEPTH_COMPONENT24, GL_DEPTH_ATTACHMENT, samples);
    complete = complete && glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    if (!complete) return false;
    width_ = w;
    height_ = h;
    return true;
}

bool PictureTarget::begin(int w, int h) {
    if (smoothing_ == Smoothing::None || failed_) return false;
    if (!framebuffer_ || width_ != w || height_ != h) {
        if (!make(w, h)) {
            log().warning("renderer: no picture of " + std::to_string(w) + "x" +
                          std::to_string(h) + " to smooth can be drawn into; edges unsmoothed");
            release();
            glBindFramebuffer(GL_FRAMEBUFFER, 0);
            // No later call tries again, even at another size.
            failed_ = true;
            return false;
        }
    }
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    return true;
}

void PictureTarget::finish() {
    const int w = width_, h = height_;
    if (smoothing_ == Smoothing::Multisample) {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer_);
        // resolved_ exists only on OpenGL ES: samples are resolved into it first, and it becomes
        // the source of the copy to the window. Elsewhere the last blit resolves them itself.
        if (resolved_) {
            glBindFramebuffer(GL_DRAW_FRAMEBUFFER, resolved_);
            glBlitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
            glBindFramebuffer(GL_READ_FRAMEBUFFER, resolved_);
        }
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        glBlitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        return;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, w, h);
    // State left by the scene could spoil the triangle: its depth might fail against the window's
    // own depths, and culling or a scissor box could remove some of it.
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    glDisable(GL_SCISSOR_TEST);
    glUseProgram(edgeProgram_);
    glUniform2f(texelUniform_, 1.0f / static_cast<float>(w), 1.0f / static_cast<float>(h));
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, picture_);
    // The array holds no attributes, but a core profile refuses to draw without one bound.
    glBindVertexArray(vao_);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glBindVertexArray(0);
    // Only the depth test is switched back on; blending, culling and the scissor test stay off.
    glEnable(GL_DEPTH_TEST);
}

}  // namespace engine
