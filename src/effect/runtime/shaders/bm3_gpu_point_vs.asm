; Bm3GpuPointVS: one point per particle over its own texel of a state target.
; In: texcoord0 = the texel centre (u, v).
; Out: clip position (2u - 1, 1 - 2v, 0, 1), point size 1, the texel centre in colour 0.
vs_3_0
def c0, 2.0, -1.0, 1.0, 0.0
dcl_texcoord0 v0
dcl_position o0
dcl_psize o1
dcl_color0 o2
mad o0.x, v0.x, c0.x, c0.y
mad o0.y, v0.y, -c0.x, c0.z
mov o0.zw, c0.wwwz
mov o1.x, c0.z
mov o2, v0.xyww
