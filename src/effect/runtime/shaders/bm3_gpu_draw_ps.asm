; Bm3GpuDrawPS: the colour texture over the pattern rectangle, times the vertex colour.
; In: colour 0 the particle colour, colour 1 the pattern rectangle (u, v, width, height),
; texcoord0 the point-sprite coordinate. Sampler s0 colorTexture.
;@ sampler colorTexture 0
ps_3_0
dcl_color0 v0
dcl_color1 v1
dcl_texcoord0 v2.xy
dcl_2d s0
mad r0.xy, v2.xy, v1.zw, v1.xy
texld r1, r0, s0
mul_sat r2, r1, v0
mov oC0, r2
