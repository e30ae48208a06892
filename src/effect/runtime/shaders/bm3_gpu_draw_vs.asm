; Bm3GpuDrawVS: one point sprite per particle, its state read from the state targets.
; In: texcoord0 texel centre, texcoord1 colour, texcoord2 size, texcoord3 emitter-position sample.
; Vertex samplers: s0 paramMap1, s1 paramMap2, s2 alphaTexture, s3 uvPatternTexture.
; Constants: c0..c3 wvpMatrix (columns), c4 parentColor, c5 drawParam1, c6 drawParam2.
;@ sampler paramMap1 0
;@ sampler paramMap2 1
;@ sampler alphaTexture 2
;@ sampler uvPatternTexture 3
;@ const wvpMatrix 0 4
;@ const parentColor 4 1
;@ const drawParam1 5 1
;@ const drawParam2 6 1
vs_3_0
def c10, 0.0, 1.0, 0.5, -1.0
dcl_texcoord0 v0
dcl_texcoord1 v1
dcl_texcoord2 v2
dcl_texcoord3 v3
dcl_2d s0
dcl_2d s1
dcl_2d s2
dcl_2d s3
dcl_position o0
dcl_color0 o1
dcl_color1 o2
dcl_psize o3
dcl_texcoord0 o4
mov r0.xy, v0.xy
mov r0.zw, c10.xx
texldl r1, r0, s0
texldl r2, r0, s1
rcp r3.x, r2.w
mul r3.x, r1.w, r3.x
mov o0, c10.x
mov o1, c10.x
mov o2, c10.x
mov o3.x, c10.x
mov o4, c10.x
if_gt r3.x, c10.x
  if_le r3.x, c10.y
    ; position, blended toward the emitter-position sample over part of the life
    add r4.x, r3.x, -c6.x
    add r4.y, c6.y, -c6.x
    rcp r4.y, r4.y
    mul_sat r4.x, r4.x, r4.y
    mov r5.xyz, r1.xyz
    if_gt c6.z, c10.x
      add r6.xyz, v3.xyz, -r1.xyz
      mad r5.xyz, r4.x, r6.xyz, r1.xyz
    endif
    mov r5.w, c10.y
    dp4 r7.x, r5, c0
    dp4 r7.y, r5, c1
    dp4 r7.z, r5, c2
    dp4 r7.w, r5, c3
    mov o0, r7
    ; colour toward the instance colour; alpha from the table at t
    add r8.xyz, c4.xyz, -v1.xyz
    mad r8.xyz, c5.x, r8.xyz, v1.xyz
    mov r9.x, r3.x
    mov r9.y, c10.z
    mov r9.zw, c10.xx
    texldl r10, r9, s2
    add r11.x, c4.w, -r10.x
    mad r8.w, c5.y, r11.x, r10.x
    mov o1, r8
    ; point size
    mul r12.x, c6.w, v2.x
    rcp r12.y, r7.w
    mul o3.x, r12.x, r12.y
    ; pattern rectangle of texel k = trunc(max(age - 1, 0) / time per texel)
    add r13.x, r1.w, c10.w
    max r13.x, r13.x, c10.x
    rcp r13.y, c5.w
    mul r13.x, r13.x, r13.y
    frc r13.y, r13.x
    add r13.x, r13.x, -r13.y
    add r13.x, r13.x, c10.z
    rcp r13.y, c5.z
    mul r14.x, r13.x, r13.y
    mov r14.y, c10.z
    mov r14.zw, c10.xx
    texldl r15, r14, s3
    mov o2, r15
  endif
endif
