; The world-map script (SYSTEM entry 0x1040). The world-map screen runs it once from its first
; byte when the player picks a place, with register 0 (value 1) holding the place's row of the
; place table, after the field it was opened from is back. It never waits: the map change it
; asks for happens at the end of the frame. A place with no scene keeps the party where it was.

          Switch [(GetValue 1)], 0 => town, 2 => port, stay
; The town's path below the house's door.
town:     ChangeMap 0x403B, 1, 8, 0
          Return
port:     ChangeMap 0x403D, 0, 8, 0
          Return
stay:     Return
