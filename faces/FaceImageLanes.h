// The YUY2 writers' arithmetic written once for vectors of 16-bit lanes, one pixel a lane.
// Each instruction set's file supplies its lane operations (Ops, in its own anonymous
// namespace) and instantiates the arithmetic there, compiled with its own flags only.
//
// The plain terms with 16-bit products: 454 u = 256 u + 198 u and 359 v = 256 v + 103 v,
// and -88 u - 183 v = (73 v - 88 u) - 256 v, where the multiples of 256 leave the shift as
// whole values. Each pixel takes its pair's u and v and adds its luminance; saturating the
// sums to bytes then clamps them as the plain code does.
//
// Ops provides Lanes; Splat of a 16-bit value; Add, Sub and Mul (the low 16 bits) of Lanes,
// and Shift8, their arithmetic shift right by 8; Low8 and High8, the low and high byte of
// each lane (of a YUY2 word: the luminance, then the pair's u or v); and Us and Vs, which
// give each lane the u or the v of its pixel's pair from lanes of alternating u and v.
#pragma once

namespace face_image_lanes {

template <typename Ops>
struct Channels {
  typename Ops::Lanes blue, green, red;  // 16-bit, before saturation
};

template <typename Ops>
Channels<Ops> PixelChannels(typename Ops::Lanes pairs) {
  using Lanes = typename Ops::Lanes;
  const Lanes luma = Ops::Low8(pairs);
  const Lanes chroma = Ops::Sub(Ops::High8(pairs), Ops::Splat(128));
  const Lanes u = Ops::Us(chroma);
  const Lanes v = Ops::Vs(chroma);
  const Lanes blue = Ops::Add(u, Ops::Shift8(Ops::Mul(u, Ops::Splat(198))));
  const Lanes red = Ops::Add(v, Ops::Shift8(Ops::Mul(v, Ops::Splat(103))));
  const Lanes mixed = Ops::Sub(Ops::Mul(v, Ops::Splat(73)), Ops::Mul(u, Ops::Splat(88)));
  const Lanes green = Ops::Sub(Ops::Shift8(mixed), v);
  return {Ops::Add(luma, blue), Ops::Add(luma, green), Ops::Add(luma, red)};
}

}  // namespace face_image_lanes
