// The renderer of a build without FluidSynth (the Windows cross-build): the
// preview says it is not there; everything else works.

#include "PreviewRenderer.h"

namespace liedtaster::audio {

struct PreviewRenderer::Impl {};

PreviewRenderer::PreviewRenderer(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
PreviewRenderer::~PreviewRenderer() = default;

PreviewRenderer::Created PreviewRenderer::Create(std::vector<PreviewNote>, int, std::optional<std::filesystem::path>) {
    return {nullptr, u"Anhören ist in dieser Ausgabe nicht eingebaut (ohne FluidSynth)"};
}

std::uint32_t PreviewRenderer::TotalFrames() const { return 0; }
std::uint32_t PreviewRenderer::Position() const { return 0; }
std::size_t PreviewRenderer::Render(std::int16_t*, std::size_t) { return 0; }

}  // namespace liedtaster::audio
