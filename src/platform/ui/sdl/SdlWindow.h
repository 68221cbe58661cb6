// A window on SDL2. The client area is a Bitmap at the window's pixel
// resolution (on a high-density display that is more than its size in desktop
// units); painted areas are uploaded into a streaming texture and presented
// with the display's vertical sync, so a frame never tears. On an X11 server
// without direct rendering (a virtual or remote display) there is no graphics
// hardware to sync with: painted areas are converted into two small
// shared-memory bands that the server copies onto the window a band at a time
// (X11Strips.h; SDL's window-sized image where the server cannot take them),
// only those areas are sent, and no OpenGL is loaded at all. The SDL window is
// made on the first Show, with the border, placement and stacking set so far.
//
// A window with a foreign parent is an X11 child window made inside that
// parent (X11Embed.h) and handed to SDL as a window SDL did not make; it is
// drawn through the window's own image, which needs nothing of the parent's
// visual but its pixel layout. It never maps a top-level window, takes the focus or
// asks for input: the host's window keeps all of that.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/ui/LoopWindow.h"
#include "platform/ui/PresentPacer.h"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;

namespace morvel::ui {

class SdlApplication;
class X11Strips;

class SdlWindow final : public LoopWindow {
 public:
  explicit SdlWindow(SdlApplication& app);
  ~SdlWindow() override;

  void SetClientSize(int32_t width, int32_t height) override;
  Rect BoundsRect() const override { return bounds_; }
  void SetBoundsRect(const Rect& r) override;
  void SetBorderStyle(BorderStyle b) override;
  void SetTopmost(bool topmost) override;
  void SetMaximized(bool maximized) override;

  void SetForeignParent(NativeWindow parent) override;

  void Show() override;
  void Hide() override;
  bool Visible() const override { return visible_; }
  NativeWindow Handle() const override { return handle_; }
  void PaceNextPresent(uint32_t delayMs, bool first) override { pacer_.FrameComing(delayMs, first); }
  // The window's own image is sent through the pacer; a renderer presents at once.
  bool PacesPresents() const override { return surfaceOnly_; }
  bool HoldsNextFrame() const override { return surfaceOnly_ && pacer_.Holding(); }

  // --- for the application's loop ---
  uint32_t SdlId() const { return sdlId_; }
  // The window an SDL window was made for.
  static SdlWindow* Of(SDL_Window* window);
  // The window drawn in the X11 child window `child`.
  static SdlWindow* OfChild(uint32_t child);
  // The window was resized, moved or exposed by the display server.
  void SizeChanged();
  void Exposed();
  // Pointer position in desktop units to client pixels.
  Point ToClient(int32_t x, int32_t y) const;

 protected:
  void Present(const Region& area) override;
  void ParentGone() override;

 private:
  void Create();
  void Destroy();
  // Makes the canvas and the texture match the renderer's output size.
  void MatchOutputSize();
  // Uploads the changed part of the canvas (none: nothing) and shows the texture.
  void ShowTexture(const Rect* changed);
  // Without a renderer: converts the changed part of the canvas (none: all of
  // it) into the window's image and puts that part on the screen.
  void ShowSurface(const Rect* changed);
  void ApplyFullscreen();
  bool IsChild() const { return ForeignParent() != 0; }
  // Makes the X11 child and SDL's window over it; false when the parent is
  // not (or no longer) there.
  bool CreateChild();
  // Window sizes and places in desktop units from the pixels of the forms.
  Rect ToUnits(const Rect& pixels) const;

  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  uint32_t sdlId_ = 0;
  NativeWindow handle_ = 0;
  uint32_t child_ = 0;  // the X11 child made inside the foreign parent
  Rect bounds_{0, 0, 0, 0};
  BorderStyle border_ = BorderStyle::Sizeable;
  bool topmost_ = false;
  bool maximized_ = false;
  bool visible_ = false;
  // No direct rendering: the window's own image, no renderer, no texture.
  bool surfaceOnly_ = false;
  // The bands the window's image is sent through on X11 (none: SDL's own
  // window-sized image).
  std::unique_ptr<X11Strips> strips_;
  // Spaces a transition's frames sent into the window's image.
  PresentPacer pacer_;
};

}  // namespace morvel::ui
