; Bm3GpuPointVS: one point per particle over its own texel of a state target.
; In: texcoord0 = the texel centre (u, v).
; Out: clip position (2u - 1, 1 - 2v, 0, 1), point size 1, the texel centre in colour 0.
; That position lies on a pixel corner, where rasterisers' corner rules
; differ; c0 (texelNudge) moves it a quarter texel toward the texel's
; top-left, inside the same texel for every rule.
;@ const texelNudge 0 1
vs_3_0
def c1, 2.0, -1.0, 1.0, 0.0
dcl_texcoord0 v0
dcl_position o0
dcl_psize o1
dcl_color0 o2
mad r0.x, v0.x, c1.x, c1.y
mad r0.y, v0.y, -c1.x, c1.z
add o0.xy, r0.xy, c0.xy
mov o0.zw, c1.wwwz
mov o1.x, c1.z
mov o2, v0.xyww
