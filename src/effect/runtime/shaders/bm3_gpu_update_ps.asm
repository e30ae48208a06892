; Bm3GpuUpdatePS: one step of a particle.
; Samplers: s0 noiseMap, s1 paramMap1 (state A), s2 paramMap2 (state B),
; s3 initParamMap1, s4 initParamMap2 (the saved initial states).
; Constants: c0..c2 parentMatrix (columns), c4 updateParam (dt, respawn,
; world space, noise scale), c5 gravity, c6 translateParam (drag, period
; factor, turbulence start, strength).
;@ sampler noiseMap 0
;@ sampler paramMap1 1
;@ sampler paramMap2 2
;@ sampler initParamMap1 3
;@ sampler initParamMap2 4
;@ const parentMatrix 0 4
;@ const updateParam 4 1
;@ const gravity 5 1
;@ const translateParam 6 1
ps_3_0
def c10, 0.0, 1.0, 0.1, 0.5
def c11, 2.0, 3.0, 0.0, 0.0
dcl_color0 v0
dcl_2d s0
dcl_2d s1
dcl_2d s2
dcl_2d s3
dcl_2d s4
texld r0, v0, s1
texld r1, v0, s2
add r2.x, r0.w, c4.x
mov r6.w, r1.w
if_ge r2.x, r1.w
  ; expired: back to the initial state, or held just past the end
  if_gt c4.y, c10.x
    texld r3, v0, s3
    texld r4, v0, s4
    mov r5.xyz, r3.xyz
    mov r5.w, c10.x
    mov r6.xyz, r4.xyz
  else
    mov r5.xyz, r0.xyz
    add r5.w, r1.w, c10.z
    mov r6.xyz, r1.xyz
  endif
else
  mov r5.xyz, r0.xyz
  mov r5.w, r2.x
  mov r6.xyz, r1.xyz
  if_gt r2.x, c10.x
    ; born this step: carried into world space when asked
    if_le r0.w, c10.x
      if_gt c4.z, c10.x
        mov r7.xyz, r0.xyz
        mov r7.w, c10.y
        dp4 r5.x, r7, c0
        dp4 r5.y, r7, c1
        dp4 r5.z, r7, c2
        dp3 r6.x, r1.xyz, c0.xyz
        dp3 r6.y, r1.xyz, c1.xyz
        dp3 r6.z, r1.xyz, c2.xyz
      endif
    endif
    if_gt c4.x, c10.x
      mov r8.xyz, r6.xyz
      mad r5.xyz, r8.xyz, c4.x, r5.xyz
      mad r6.xyz, c5.xyz, c4.x, r8.xyz
      mul r9.x, c6.x, c4.x
      mul r9.xyz, r6.xyz, r9.x
      add r6.xyz, r6.xyz, -r9.xyz
    endif
    if_gt c6.w, c10.x
      ; period = max(trunc(life * factor), 1); turbulence on steps where floor(age') mod period is 0
      mul r10.x, r1.w, c6.y
      frc r10.y, r10.x
      add r10.x, r10.x, -r10.y
      max r10.x, r10.x, c10.y
      frc r10.y, r2.x
      add r10.y, r2.x, -r10.y
      add r10.z, r10.y, c10.w
      rcp r10.w, r10.x
      mul r10.z, r10.z, r10.w
      frc r10.w, r10.z
      add r10.z, r10.z, -r10.w
      mad r10.z, -r10.x, r10.z, r10.y
      rcp r11.x, r1.w
      mul r11.x, r2.x, r11.x
      if_lt r10.z, c10.w
        if_ge r11.x, c6.z
          add r12.xy, v0.xy, r11.x
          add r12.xy, r12.xy, r5.xy
          mul r12.xy, r12.xy, c4.w
          texld r13, r12, s0
          mul r14.xy, r12.xy, c11.x
          texld r15, r14, s0
          mul r14.xy, r12.xy, c11.y
          texld r16, r14, s0
          mov r17.x, r13.x
          mov r17.y, r15.x
          mov r17.z, r16.x
          mad r18.xyz, r17.xyz, c6.w, r6.xyz
          nrm r19.xyz, r18.xyz
          dp3 r20.x, r6.xyz, r6.xyz
          rsq r20.x, r20.x
          rcp r20.x, r20.x
          max r20.x, r20.x, c10.y
          mul r6.xyz, r19.xyz, r20.x
        endif
      endif
    endif
  endif
endif
mov oC0, r5
mov oC1, r6
