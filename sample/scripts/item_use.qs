; The item-use script (SYSTEM entry 4136). The item menu runs it once from its first byte with
; register 0 (value 1) holding the key of the item used. It never waits: its code is freed as
; soon as it returns, so it leaves no text behind in the status panel either.

          If [(GetValue 1) 6 ==], other
; The charm: flag 21 remembers that it was used.
          SetFlag 21, [1 =]
          Return
other:    NoticeText "NOTHING HAPPENS."
          Return
