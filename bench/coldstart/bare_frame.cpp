// The floor for the game's cold start: a bare program that opens the same OpenGL 3.3 core
// context as the game's window, draws one frame with a line of Chinese text from the game's font,
// reads the picture back and writes it to the PNG file named on its command line (libpng at its
// fastest), as `bumper --screenshot x.png --frames 1` does. Nothing else.
#include <SDL.h>
#include <SDL_ttf.h>
#include <epoxy/gl.h>
#include <png.h>

#include <cstdio>
#include <vector>

namespace {

constexpr int kWidth = 1280;
constexpr int kHeight = 720;
constexpr const char* kFont = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc";

const char* kVertex = R"(#version 330 core
layout(location = 0) in vec2 corner;
out vec2 uv;
void main() {
    uv = vec2(corner.x, 1.0 - corner.y);
    gl_Position = vec4(corner * vec2(0.8, 0.3) - vec2(0.4, 0.15), 0.0, 1.0);
})";

const char* kFragment = R"(#version 330 core
in vec2 uv;
uniform sampler2D text;
out vec4 colour;
void main() { colour = vec4(1.0, 0.85, 0.2, texture(text, uv).a); })";

GLuint shader(GLenum kind, const char* source) {
    const GLuint s = glCreateShader(kind);
    glShaderSource(s, 1, &source, nullptr);
    glCompileShader(s);
    return s;
}

}  // namespace

int main(int argc, char** argv) {
    if (SDL_Init(SDL_INIT_VIDEO) != 0) return std::fprintf(stderr, "%s\n", SDL_GetError()), 1;
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_Window* window = SDL_CreateWindow("bare", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, kWidth, kHeight,
                                          SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI);
    SDL_GLContext context = window ? SDL_GL_CreateContext(window) : nullptr;
    if (!context) return std::fprintf(stderr, "%s\n", SDL_GetError()), 1;
    SDL_GL_SetSwapInterval(0);

    if (TTF_Init() != 0) return 1;
    TTF_Font* font = TTF_OpenFont(kFont, 64);
    if (!font) return std::fprintf(stderr, "%s\n", TTF_GetError()), 1;
    SDL_Surface* rendered = TTF_RenderUTF8_Blended(font, "碰碰岛 Bumper Island", SDL_Color{255, 255, 255, 255});
    SDL_Surface* text = rendered ? SDL_ConvertSurfaceFormat(rendered, SDL_PIXELFORMAT_ABGR8888, 0) : nullptr;
    if (!text) return 1;

    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, text->pitch / 4);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, text->w, text->h, 0, GL_RGBA, GL_UNSIGNED_BYTE, text->pixels);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);

    const GLuint program = glCreateProgram();
    glAttachShader(program, shader(GL_VERTEX_SHADER, kVertex));
    glAttachShader(program, shader(GL_FRAGMENT_SHADER, kFragment));
    glLinkProgram(program);

    const float corners[] = {0, 0, 1, 0, 0, 1, 1, 1};
    GLuint vao = 0, vbo = 0;
    glGenVertexArrays(1, &vao);
    glBindVertexArray(vao);
    glGenBuffers(1, &vbo);
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    glBufferData(GL_ARRAY_BUFFER, sizeof corners, corners, GL_STATIC_DRAW);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
    glEnableVertexAttribArray(0);

    glViewport(0, 0, kWidth, kHeight);
    glClearColor(0.246f, 0.624f, 1.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glUseProgram(program);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    std::vector<unsigned char> pixels(static_cast<std::size_t>(kWidth) * kHeight * 4);
    glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    // The picture goes to the file named on the command line, if any.
    png_image picture{};
    picture.version = PNG_IMAGE_VERSION;
    picture.width = kWidth;
    picture.height = kHeight;
    picture.format = PNG_FORMAT_RGBA;
    picture.flags = PNG_IMAGE_FLAG_FAST;
    // A negative stride: GL's rows come bottom first.
    if (argc > 1 && !png_image_write_to_file(&picture, argv[1], 0, pixels.data(), -kWidth * 4, nullptr))
        return std::fprintf(stderr, "%s: %s\n", argv[1], picture.message), 1;
    SDL_GL_SwapWindow(window);

    SDL_FreeSurface(text);
    SDL_FreeSurface(rendered);
    TTF_CloseFont(font);
    TTF_Quit();
    SDL_GL_DeleteContext(context);
    SDL_DestroyWindow(window);
    SDL_Quit();
    // Some of the text's yellow is in the picture: the frame really was drawn.
    for (std::size_t i = 0; i < pixels.size(); i += 4)
        if (pixels[i] > 200 && pixels[i + 2] < 150) return 0;
    return 1;
}
